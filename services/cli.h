#pragma once
// The idle-services command line:
//   idle-services [--config FILE] [--data-dir DIR] [--set section.key=value]...
//   idle-services admin list ACCOUNT | admin restore ACCOUNT N   (same options)
// Exit status: 0 after a clean stop (SIGTERM) or a finished admin command, 1 when the services cannot
// start or the admin command fails, 2 for bad usage or invalid settings.
namespace svc {

int runMain(int argc, char** argv);

}  // namespace svc
