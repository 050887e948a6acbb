#pragma once
// How the sides of a table cell are kept in a QTextTableCellFormat, and their RTF names: the
// reader and the writer share them.

#include <QTextFormat>
#include <array>

namespace scrapwell {

struct CellSide {
    const char* rtf; // the word that starts the side's border words
    QTextFormat::Property width, style, brush;
};

// In the order RTF numbers them: left, top, right, bottom.
inline constexpr std::array<CellSide, 4> kCellSides = {{
    {"clbrdrl", QTextFormat::TableCellLeftBorder, QTextFormat::TableCellLeftBorderStyle,
     QTextFormat::TableCellLeftBorderBrush},
    {"clbrdrt", QTextFormat::TableCellTopBorder, QTextFormat::TableCellTopBorderStyle,
     QTextFormat::TableCellTopBorderBrush},
    {"clbrdrr", QTextFormat::TableCellRightBorder, QTextFormat::TableCellRightBorderStyle,
     QTextFormat::TableCellRightBorderBrush},
    {"clbrdrb", QTextFormat::TableCellBottomBorder, QTextFormat::TableCellBottomBorderStyle,
     QTextFormat::TableCellBottomBorderBrush},
}};

// The RTF border style of each QTextFrameFormat::BorderStyle, in the enum's order.
inline constexpr std::array<const char*, 11> kBorderStyleWords = {
    "brdrnone",   "brdrdot",     "brdrdash",   "brdrs",     "brdrdb",    "brdrdashd",
    "brdrdashdd", "brdrengrave", "brdremboss", "brdrinset", "brdroutset"};

} // namespace scrapwell
