// The description of every setting, one row each, in the order of the file,
// of --show and of the form. From these rows come the settings record, the
// file's lines (how the host reads and the editor writes each one), the
// check, --show, --get, --set, --help, and the form's fields.
//
// QUENLOR_SETTINGS(X) calls X(Id, member, width, default, ...) for each row:
// Id names the setting in code (SettingId::Id), member is its HostConfig
// member of width characters, default the built-in value (trailing blanks
// kept: the form shows them), and the rest are the members of its Setting
// (settings.h), in their order:
//   .name      on the command line
//   .picture   what each position of its field takes (base/picture.h)
//   .conversion 'U' for typed letters in upper case
//   .choices   the pick-list's values (a choice), or
//   .low, .high a number's range
//   .secret, .cutAtBlank
//   .line      its line in "qlconfig"; .limit, the characters the host's
//              reader takes of that line, its line feed included; .flagLine,
//              a line the writer makes from it alone and the reader skips
//   .format    how the line is read, written and checked (lines.cpp)
//   .help      the help category of its field (help/CONFIG.TXT)
//   .label     printed before its field; .place, where the field stands
#pragma once

// clang-format off
#define QUENLOR_SETTINGS(X) \
    X(ModemInit,   modemInit,      65, "", \
      .name = "modem-init", .picture = any<65>, .conversion = 'U', .cutAtBlank = true, \
      .line = 1, .limit = 66, .format = LineFormat::Text, .help = 3, \
      .label = "Modem Initialization String:", .place = FormPlace::Below) \
    X(Port,        commPort,        5, "COM1:", \
      .name = "port", .picture = "UUU**", .choices = &portChoices, \
      .line = 2, .limit = 18, .format = LineFormat::Port, .help = 4, \
      .label = "Comm port to be used: ", .place = FormPlace::Inline) \
    X(PortAddress, portAddress,     3, "", \
      .name = "port-address", .picture = "***", .conversion = 'U', \
      .line = 2, .format = LineFormat::Port, .help = 4, .place = FormPlace::Dialog) \
    X(Irq,         irq,             1, "", \
      .name = "irq", .picture = "#", .low = 0, .high = 9, \
      .line = 2, .format = LineFormat::Port, .help = 4, .place = FormPlace::Dialog) \
    X(Rate,        baudRate,        6, "1200  ", \
      .name = "rate", .picture = any<6>, .choices = &rateChoices, \
      .line = 2, .format = LineFormat::Port, .help = 5, \
      .label = "Initial rate (BPS) at which comm port opened: ", .place = FormPlace::Inline) \
    X(Autobaud,    autobaudMode,   10, "Autobaud ", \
      .name = "autobaud", .picture = any<10>, .choices = &autobaudChoices, \
      .line = 3, .limit = 11, .format = LineFormat::Choice, .help = 6, \
      .label = "Autobauding enabled or comm port locked: ", .place = FormPlace::Inline) \
    X(AnswerText,  answerText,     65, " * * * Quenlor 6.0 At Your Service * * *", \
      .name = "answer-text", .picture = any<65>, \
      .line = 4, .limit = 66, .format = LineFormat::Text, .help = 7, \
      .label = "Text string Quenlor sends to caller when answering call:", .place = FormPlace::Below) \
    X(Password,    systemPassword, 20, QUENLOR_DEFAULT_PASSWORD, \
      .name = "password", .picture = any<20>, .conversion = 'U', .secret = true, .cutAtBlank = true, \
      .line = 5, .limit = 22, .format = LineFormat::Text, .help = 8, \
      .label = "System Password: ", .place = FormPlace::Inline) \
    X(RingMethod,  ringMethod,     19, "Regular", \
      .name = "ring-method", .picture = any<19>, .choices = &ringMethodChoices, \
      .line = 6, .limit = 3, .format = LineFormat::Ring, .help = 9, \
      .label = "Ring/Answer method employed: ", .place = FormPlace::Inline) \
    X(RingCount,   ringCount,       1, "0", \
      .name = "ring-count", .picture = "#", .low = 0, .high = 9, \
      .line = 6, .format = LineFormat::Ring, .help = 10, \
      .label = "Number of rings (if Long Ring or Ring Back): ", .place = FormPlace::Inline) \
    X(Callback,    callbackNumber, 22, "", \
      .name = "callback", .picture = any<22>, .conversion = 'U', \
      .line = 9, .limit = 23, .flagLine = 7, .format = LineFormat::Text, .help = 11, \
      .label = "Callback number under callback security (None = Not implemented):", \
      .place = FormPlace::Below) \
    X(Dialing,     dialMode,        6, "Tone  ", \
      .name = "dialing", .picture = any<6>, .choices = &dialChoices, \
      .line = 8, .limit = 2, .format = LineFormat::Dial, .help = 12, \
      .label = "Touchtone or pulse dialing system: ", .place = FormPlace::Inline) \
    X(Program,     programLine1,   64, "", \
      .name = "program", .picture = any<64>, .conversion = 'U', \
      .line = 10, .limit = 65, .format = LineFormat::Text, .help = 13, \
      .label = "Program name of executable to be run (None = Quenlor exits to DOS)", \
      .place = FormPlace::Below) \
    X(Program2,    programLine2,   64, "", \
      .name = "program-2", .picture = any<64>, .conversion = 'U', \
      .line = 11, .limit = 65, .format = LineFormat::Text, .help = 13, .place = FormPlace::Continues) \
    X(TrueRing,    trueRingDetect,  5, "No  ", \
      .name = "true-ring", .picture = any<5>, .choices = &yesNoChoices, \
      .line = 12, .limit = 4, .format = LineFormat::Choice, .help = 14, \
      .label = "Answer on true ring detect: ", .place = FormPlace::Inline)
// clang-format on
