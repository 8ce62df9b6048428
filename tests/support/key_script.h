// Commands run on a script of keys: a key asked for past the script's end (the test is
// wrong, or the program loops) is thrown out of the key read, so that a loop cannot
// hang the suite, and the test is told whether the script fitted.
#pragma once

#include <gtest/gtest.h>

#include "platform/headless/headless.h"

namespace viradav::testing {

struct ScriptEnded {};

// For ScriptedKeyboard::BeforeRead: ends the command when the script is used up.
inline void StopAtScriptEnd(const ScriptedKeyboard& keys) {
  if (keys.Pending() == 0) throw ScriptEnded{};
}

// Runs `command` with StopAtScriptEnd in place; every key must be used, and no more.
template <typename F>
void RunOnScript(const ScriptedKeyboard& keys, F command) {
  bool ended = false;
  try {
    command();
  } catch (const ScriptEnded&) {
    ended = true;
  }
  EXPECT_FALSE(ended) << "the program asked for more keys than the script holds";
  EXPECT_EQ(keys.Pending(), 0u) << "keys left unread";
}

}  // namespace viradav::testing
