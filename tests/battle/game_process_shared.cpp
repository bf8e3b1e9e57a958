// The app suite's helper that runs idle-game as a child process, built into this suite too, so the
// battle's integration tests drive the real headless game the same way.
#include "tests/app/game_process.cpp"  // NOLINT(bugprone-suspicious-include)
