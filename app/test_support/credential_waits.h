#pragma once

// The credential store's answers for tests: each helper starts the call and waits for its
// answer in the test's own event loop (at most 30 s; no answer counts as a failure). The
// context of the call goes when the helper returns, so a late answer reaches nobody.

#include <QObject>
#include <QTest>
#include <optional>

#include "credential_store.h"

namespace pontabo::test {

template <typename Answer, typename Start>
Answer waitForAnswer(Start start) {
  QObject context;
  std::optional<Answer> answer;
  start(&context, [&answer](const Answer& given) { answer = given; });
  if (!QTest::qWaitFor([&answer] { return answer.has_value(); }, 30000)) return Answer{};
  return *answer;
}

inline CredentialStore::ReadResult readItem(const QString& account,
                                            const CredentialStore& store = CredentialStore()) {
  return waitForAnswer<CredentialStore::ReadResult>(
      [&](QObject* context, auto done) { store.read(account, context, done); });
}

inline bool writeItem(const QString& account, const QString& text) {
  return waitForAnswer<bool>(
      [&](QObject* context, auto done) { CredentialStore().write(account, text, context, done); });
}

inline bool removeItem(const QString& account) {
  return waitForAnswer<bool>(
      [&](QObject* context, auto done) { CredentialStore().remove(account, context, done); });
}

}  // namespace pontabo::test
