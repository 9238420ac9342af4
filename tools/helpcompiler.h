// The help compiler: plain-text help source in, CONFIG.HLP bytes out; and a
// listing of an existing help file's index.
//
// Source format, one line at a time:
//   @category <number> <name>   starts a category (name: at most 29 characters)
//   *P                          ends a page; the next line starts the next one
//   any other line              a text line; ^Name^ is a cross-reference to the
//                               category called Name (case ignored), ^^ shows ^
// Lines before the first @category are comments. Each category ends where the
// next one starts, or at the end of the source. Blank lines at the end of a
// page are left out.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

inline constexpr int helpPageLines = 16;
inline constexpr int helpLineColumns = 61;
inline constexpr int helpFirstFormCategory = 2;
inline constexpr int helpLastFormCategory = 14;

// Hands every line of the source, from its start, to line (its LF left
// out); false when the source cannot be read.
using HelpLines = std::function<bool(const std::function<void(std::string_view)>& line)>;
// Takes bytes of the help file as they are made; false when they cannot be
// written.
using HelpSink = std::function<bool(std::string_view bytes)>;

// A compilation that reads the source twice and never holds its text: once
// to check it and measure its categories, once to send their texts after
// the index, so its memory is the index's whatever the source's size.
class HelpCompilation {
  public:
    HelpCompilation();
    ~HelpCompilation();
    // True, or false with one "<sourceName>:<line>: <message>" for each
    // refusal in errors.
    bool check(const HelpLines& lines, std::string_view sourceName,
               std::vector<std::string>& errors);
    // After a check that passed: the file's bytes to sink. False when the
    // sink failed, or with the reason in errors when the source read
    // differently this time.
    bool write(const HelpLines& lines, const HelpSink& sink, std::vector<std::string>& errors);

  private:
    struct Checked;
    std::unique_ptr<Checked> checked_;
};

// Compiles a source in memory. True with the file's bytes in out, or false
// with one "<sourceName>:<line>: <message>" for each refusal in errors.
bool helpCompile(std::string_view source, std::string_view sourceName, std::string& out,
                 std::vector<std::string>& errors);

// Describes the index of an open help file as the help window reads it: one
// line per entry with its number, name, offset and pages, and notes on
// entries the window can never reach. Returns 0, or 1 when the file does not
// start with "*I".
int helpList(std::FILE* file, std::string_view fileName, std::string& report);
