#pragma once
// The clip types: their names in memory and in the Type field, their codes, the icon a clip
// of each type gets, and the formats a clip of each type is written to the clipboard in.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <string_view>

namespace scrapwell {

enum class ClipType { Text, RTF, Bitmap, DropFiles };

// "Text", "RTF", "Bitmap", "Drop Files" (the in-memory names).
QString clipTypeName(ClipType type);
// The same as bytes (ASCII), for readers of raw records.
std::string_view clipTypeNameBytes(ClipType type);
// The Type field: the name cut to six characters ("Drop F").
QString storedClipTypeName(ClipType type);
// Accepts the in-memory and the stored names, exactly.
std::optional<ClipType> clipTypeFromName(QStringView name);
std::optional<ClipType> clipTypeFromNameBytes(std::string_view name);
// Accepts the stored names only ("Drop F", not "Drop Files"), as the Type field holds them.
std::optional<ClipType> clipTypeFromStoredName(QStringView name);
// 4 Text, 5 RTF, 6 Bitmap, 7 Drop Files.
int ClipTypeCode(ClipType type);

// A clip row's icon in the shared 16 x 16 image list.
inline constexpr int kIconTextClip = 8;
inline constexpr int kIconBitmapClip = 9;
inline constexpr int kIconUrlClip = 10;
inline constexpr int kIconDropFilesClip = 16;
// By type, and the web-address icon for any clip with an address. An unknown type (nothing)
// counts as text.
int clipListIcon(std::optional<ClipType> type, bool hasUrl);

// The 32 x 32 type icons of the properties dialog.
enum class PropertiesIcon { Bitmap = 0, Text = 1, TextWithUrl = 2, DropFiles = 3 };
// By type; only text-like clips show their web address.
PropertiesIcon clipPropertiesIcon(std::optional<ClipType> type, bool hasUrl);

// What a clip is written to the clipboard as: text-like clips as plain text, HTML and RTF
// (under both RTF names), pictures as Qt's image (served as image/png and the other image
// types), file lists as the formats file managers paste.
inline const QString kMimePlainText = QStringLiteral("text/plain");
inline const QString kMimeHtml = QStringLiteral("text/html");
inline const QStringList kMimeRtf{QStringLiteral("text/rtf"), QStringLiteral("application/rtf")};
inline const QString kMimeImage = QStringLiteral("application/x-qt-image");
inline const QString kMimeUriList = QStringLiteral("text/uri-list");
inline const QString kMimeGnomeCopiedFiles = QStringLiteral("x-special/gnome-copied-files");
QStringList clipMimeFormats(ClipType type);

} // namespace scrapwell
