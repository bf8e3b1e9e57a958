// The names of a replace's steps, for messages: the same in the native and the page's storage.
#include "platform/storage.h"

namespace plat {

const char* ioStepName(IoStep step) {
    switch (step) {
        case IoStep::Open:
            return "open";
        case IoStep::Write:
            return "write";
        case IoStep::Sync:
            return "fsync";
        case IoStep::Close:
            return "close";
        case IoStep::Rename:
            return "rename";
        case IoStep::OpenDir:
            return "open directory";
        case IoStep::SyncDir:
            return "fsync directory";
    }
    return "?";
}

}  // namespace plat
