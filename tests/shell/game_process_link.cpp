// The host's child-process helper, built into this suite too, so that these tests play the real
// idle-game through its headless driver.
#include "tests/app/game_process.cpp"
