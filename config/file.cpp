// The "qlconfig" file: twelve DOS text lines shared with the host.
#include <cstring>
#include <string>

#include "config/config.h"
#include "config/fileparts.h"

namespace {

// ---- writing ----

bool hasCallback(const char* trimmedNumber) {
    return trimmedNumber[0] != '\0' && trimmedNumber[0] != 'N';
}

std::string portLine(const HostConfig& config) {
    std::string line = config.commPort;
    // The host finds the address and IRQ at fixed positions after "COMn:".
    if (std::strlen(config.commPort) > 3 && static_cast<unsigned char>(config.commPort[3]) > '2') {
        line += ',';
        line += config.portAddress;
        line += ',';
        line += config.irq;
    }
    line += config.baudRate;
    while (!line.empty() && std::strchr(" \t\n\v\f\r", line.back()) != nullptr) line.pop_back();
    return line;
}

std::string ringCode(const HostConfig& config) {
    const char* method = config.ringMethod;
    char letter = std::strlen(method) > 5 && method[5] == 'B' ? 'B' : method[0];
    if (letter == 'T' && !hasCallback(config.callbackNumber)) letter = 'R';
    // Built as a C string: an empty method or count adds nothing.
    const char code[3] = {letter, letter == 'R' ? '\0' : config.ringCount[0], '\0'};
    return code;
}

std::string fileText(HostConfig& config) {
    trimRight(config.modemInit);
    trimRight(config.answerText);
    trimRight(config.callbackNumber);
    trimRight(config.programLine1);
    trimRight(config.programLine2);
    cutAtBlank(config.systemPassword);

    const std::string lines[] = {
        config.modemInit,
        portLine(config),
        config.autobaudMode,
        config.answerText,
        config.systemPassword,
        ringCode(config),
        hasCallback(config.callbackNumber) ? "Y" : "N",
        config.dialMode[0] == 'T' ? "T" : "P",
        config.callbackNumber,
        config.programLine1,
        config.programLine2,
        config.trueRingDetect,
    };
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    return text;
}

}  // namespace

int writeConfigFile() {
    return configfile::writeText(fileText(hostConfig));
}

std::string configFileText(const HostConfig& config) {
    HostConfig copy = config;
    return fileText(copy);
}
