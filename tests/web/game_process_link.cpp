// The app suite's helper that runs idle-game as a child process, built into this suite too.
#include "tests/app/game_process.cpp"  // NOLINT(bugprone-suspicious-include)
