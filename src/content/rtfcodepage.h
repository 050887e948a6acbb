#pragma once
// Windows code pages as RTF names them, decoded to UTF-16 through glibc iconv.

#include <QString>
#include <iconv.h>
#include <memory>
#include <unordered_map>

namespace scrapwell::rtf {

// Pseudo code pages for fonts with \fcharset2: the Symbol font has a known mapping, other
// symbol fonts (Wingdings and the like) keep their bytes in the private use area.
inline constexpr int kSymbolCodePage = 42;
inline constexpr int kPrivateSymbolCodePage = 43;

// Code page for an RTF \fcharset value; 0 when the charset defers to the document's.
int codePageForCharset(int charset);

class CodePageDecoder {
public:
    CodePageDecoder() = default;
    CodePageDecoder(const CodePageDecoder&) = delete;
    CodePageDecoder& operator=(const CodePageDecoder&) = delete;
    ~CodePageDecoder();

    // Appends the decoded bytes to out. Control characters other than tab are dropped, bytes
    // that do not decode become U+FFFD. A multi-byte sequence must be passed in one call.
    void decode(int codePage, const char* data, qsizetype size, QString& out);

private:
    struct Table {
        bool multiByte = false;
        char16_t map[256] = {};
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
    };
    Table& table(int codePage);

    std::unordered_map<int, std::unique_ptr<Table>> tables_;
    int lastCodePage_ = -1;
    Table* last_ = nullptr;
};

} // namespace scrapwell::rtf
