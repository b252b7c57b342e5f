#pragma once

// Helpers for tests that run under netns-run: the test's own namespaces, its /etc/hosts and
// host name, and sockets made in the "headset" namespace.

#include <netinet/in.h>

#include <string>

namespace pontabo::test {

// Addresses of the veth pair that netns-run sets up.
inline constexpr const char* kEngineAddress = "192.0.2.1";
inline constexpr const char* kHeadsetAddress = "192.0.2.2";

// True when the process runs inside netns-run (the tests refuse to run otherwise).
bool insidePrivateNamespaces();

// Rewrites the private /etc/hosts in place.
void writeHosts(const std::string& content);
void setHostName(const std::string& name);

// A socket created in the headset namespace; it stays there whatever thread uses it.
int headsetSocket(int domain, int type, int protocol);

// "a.b.c.d:port" of an IPv4 socket address.
std::string addressText(const sockaddr_in& address);

// Adds or removes an address on an interface of the engine's namespace ("ip addr ...").
void runIp(const std::string& arguments);

}  // namespace pontabo::test
