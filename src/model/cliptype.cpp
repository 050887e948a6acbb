#include "model/cliptype.h"

#include "model/detailrecord.h"

#include <array>

namespace scrapwell {

namespace {

constexpr std::array kTypes{ClipType::Text, ClipType::RTF, ClipType::Bitmap, ClipType::DropFiles};

std::string_view storedBytes(ClipType type) {
    return clipTypeNameBytes(type).substr(0, std::size_t(kDetailType.width));
}

QLatin1String latin1(std::string_view ascii) {
    return QLatin1String(ascii.data(), qsizetype(ascii.size()));
}

} // namespace

std::string_view clipTypeNameBytes(ClipType type) {
    switch (type) {
    case ClipType::Text:
        return "Text";
    case ClipType::RTF:
        return "RTF";
    case ClipType::Bitmap:
        return "Bitmap";
    case ClipType::DropFiles:
        return "Drop Files";
    }
    return {};
}

QString clipTypeName(ClipType type) {
    return latin1(clipTypeNameBytes(type));
}

QString storedClipTypeName(ClipType type) {
    return latin1(storedBytes(type));
}

std::optional<ClipType> clipTypeFromNameBytes(std::string_view name) {
    for (ClipType type : kTypes)
        if (name == clipTypeNameBytes(type) || name == storedBytes(type))
            return type;
    return std::nullopt;
}

std::optional<ClipType> clipTypeFromName(QStringView name) {
    for (ClipType type : kTypes)
        if (name == latin1(clipTypeNameBytes(type)) || name == latin1(storedBytes(type)))
            return type;
    return std::nullopt;
}

std::optional<ClipType> clipTypeFromStoredName(QStringView name) {
    for (ClipType type : kTypes)
        if (name == latin1(storedBytes(type)))
            return type;
    return std::nullopt;
}

int ClipTypeCode(ClipType type) {
    switch (type) {
    case ClipType::Text:
        return 4;
    case ClipType::RTF:
        return 5;
    case ClipType::Bitmap:
        return 6;
    case ClipType::DropFiles:
        return 7;
    }
    return 0;
}

int clipListIcon(std::optional<ClipType> type, bool hasUrl) {
    if (hasUrl)
        return kIconUrlClip;
    if (type == ClipType::Bitmap)
        return kIconBitmapClip;
    if (type == ClipType::DropFiles)
        return kIconDropFilesClip;
    return kIconTextClip;
}

PropertiesIcon clipPropertiesIcon(std::optional<ClipType> type, bool hasUrl) {
    if (type == ClipType::Bitmap)
        return PropertiesIcon::Bitmap;
    if (type == ClipType::DropFiles)
        return PropertiesIcon::DropFiles;
    return hasUrl ? PropertiesIcon::TextWithUrl : PropertiesIcon::Text;
}

QStringList clipMimeFormats(ClipType type) {
    switch (type) {
    case ClipType::Text:
    case ClipType::RTF:
        return QStringList{kMimePlainText, kMimeHtml} + kMimeRtf;
    case ClipType::Bitmap:
        return {kMimeImage};
    case ClipType::DropFiles:
        return {kMimeUriList, kMimeGnomeCopiedFiles};
    }
    return {};
}

} // namespace scrapwell
