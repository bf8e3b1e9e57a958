/*
 * Process entry point; svc::runMain does the work and supplies the exit status.
 */
#include "services/cli.h"

int main(int argc, char** argv) {
    return svc::runMain(argc, argv);
}
