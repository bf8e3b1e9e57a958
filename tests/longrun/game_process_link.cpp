// The child-process helpers of the app and online suites, built into this suite too, so that the long
// run plays the real idle-game against the real idle-services.
#include "tests/app/game_process.cpp"       // NOLINT(bugprone-suspicious-include)
#include "tests/online/online_fixture.cpp"  // NOLINT(bugprone-suspicious-include)
