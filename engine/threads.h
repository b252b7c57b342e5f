#pragma once

// The five engine threads. The bridge starts them in this order and never joins them:
//
//   1 catalogue builder  runCatalogueThread  rebuilds the catalogue when the registry changed
//   2 sender             runSendThread       catalogue, file chunks, banned notices
//   3 receiver           runReceiveThread    hellos and framed requests
//   4 reader             runReadThread       reads file chunks for open transfers
//   5 listener           runListenThread     address watch, broadcast, accepting connections
//
// Every body follows one protocol (thread_protocol.h): it returns at once when either pointer
// is null; otherwise it sets its running flag to 1, looks at the stop flag at least once per
// pass, and on every way out clears its running flag as its last act.

#include <atomic>
#include <cstdint>

namespace pontabo {

using ThreadFlag = std::atomic<uint8_t>;

void runCatalogueThread(ThreadFlag* stopFlag, ThreadFlag* runningFlag);
void runSendThread(ThreadFlag* stopFlag, ThreadFlag* runningFlag);
void runReceiveThread(ThreadFlag* stopFlag, ThreadFlag* runningFlag);
void runReadThread(ThreadFlag* stopFlag, ThreadFlag* runningFlag);
void runListenThread(ThreadFlag* stopFlag, ThreadFlag* runningFlag);

}  // namespace pontabo
