// The control words both RTF readers look up, and how a word and its parameter are read.

#include "content/rtfkeywords.h"

#include <gtest/gtest.h>
#include <string>

namespace scrapwell::rtf {
namespace {

// Names are packed eight letters to a word: lengths at and around the word edges, prefixes and
// extensions of known words, and other cases are told apart.
TEST(RtfKeywords, NamesAreFoundExactlyAtEveryLength) {
    const struct {
        const char* name;
        Kw kw;
        int value;
    } cases[] = {
        {"b", kB, 0},
        {"u", kU, 0},
        {"ul", kUl, 0},
        {"par", kPar, 0},
        {"Par", kUnknown, 0},
        {"PAR", kUnknown, 0},
        {"pa", kUnknown, 0},
        {"pars", kUnknown, 0},
        {"ansi", kCodePage, 1252},
        {"ansicpg", kCodePage, 0},
        {"colortbl", kColortbl, 0}, // eight letters: one full word
        {"colortb", kUnknown, 0},
        {"colortblx", kUnknown, 0},
        {"bkmkstart", kSkipDest, 0},         // nine
        {"listoverridetable", kSkipDest, 0}, // seventeen
        {"listoverridetabl", kUnknown, 0},   // sixteen
        {"colorschememapping", kSkipDest, 0},
        {"uld", kUlStyle, 3},     // QTextCharFormat::DotLine: the later entry holds
        {"ulldash", kUlStyle, 2}, // DashUnderline
        {"uldb", kUlStyle, 1},    // SingleUnderline
        {"clbrdrb", kClbrdr, 3},
        {"brdrdashsm", kBrdrStyle, 2}, // QTextFrameFormat::BorderStyle_Dashed
        {"emdash", kChar, 0x2014},
        {"abcdefghijklmnopqrstuvwx", kUnknown, 0}, // twenty-four letters, the most held
        {"abcdefghijklmnopqrstuvwxyz", kUnknown, 0},
        {"", kUnknown, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const KwInfo info = findKeyword(c.name);
        EXPECT_EQ(info.kw, c.kw);
        EXPECT_EQ(info.value, c.value);
    }
}

TEST(RtfKeywords, WordsTheirParametersAndTheEndingSpaceAreRead) {
    const struct {
        const char* input; // from the word's first letter
        const char* name;
        int param;
        bool hasParam;
        const char* rest;
    } cases[] = {
        {"par next", "par", 0, false, "next"},
        {"par  two", "par", 0, false, " two"},
        {"fs24 x", "fs", 24, true, "x"},
        {"li-360\\ri", "li", -360, true, "\\ri"},
        {"li-x", "li", 0, false, "-x"},
        {"b0}", "b", 0, true, "}"},
        {"u8364?", "u", 8364, true, "?"},
        {"u-3913 ", "u", -3913, true, ""},
        {"bin99999999999999999999 ", "bin", 2147483647, true, ""},
        {"ansicpg-99999999999", "ansicpg", -2147483647, true, ""},
        {"pard", "pard", 0, false, ""},
        {"abcdefghijklmnopqrstuvwxyzabcdefghij1 end", "abcdefghijklmnopqrstuvwxyzabcdef", 1, true,
         "end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const std::string input = c.input;
        const char* p = input.data();
        const ControlWord word = readControlWord(p, input.data() + input.size());
        EXPECT_EQ(word.name, c.name);
        EXPECT_EQ(word.param, c.param);
        EXPECT_EQ(word.hasParam, c.hasParam);
        EXPECT_EQ(std::string(p), c.rest);
    }
}

} // namespace
} // namespace scrapwell::rtf
