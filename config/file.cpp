// The "qlconfig" file: twelve DOS text lines shared with the host.
#include "config/config.h"
#include "config/fileparts.h"
#include "config/lines.h"

int writeConfigFile() {
    return configfile::writeText(fileText(hostConfig));
}
