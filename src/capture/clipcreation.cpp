#include "capture/clipcreation.h"

#include "content/editcache.h"
#include "content/imagecache.h"
#include "model/note.h"
#include "store/qdb.h"

namespace scrapwell {

namespace {

// Keys of one second and tick tried before a clash is reported.
constexpr quint32 kKeyAttempts = 1000;

std::string_view bytesOf(const QByteArray& bytes) {
    return std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

bool hasKey(qdb::TQDB& store, const QString& key) {
    return store.LocateKey(bytesOf(key.toUtf8()));
}

} // namespace

ClipCreator::ClipCreator(ClipStores stores, EditCache& editCache, ImageCache& imageCache,
                         UserMessages& messages, const ClipClock& clock)
    : stores_(stores), editCache_(editCache), imageCache_(imageCache), messages_(messages),
      clock_(clock) {}

std::optional<AddClipResult> ClipCreator::append(const QString& categoryKey) {
    qdb::TQDB& details = stores_.Details;
    QString target;
    try {
        if (details.ItemCount() > 0) {
            details.MoveLast();
            std::string bytes;
            for (;;) {
                details.ReadItem(bytes);
                if (parseDetailRecord(QByteArrayView(bytes.data(), qsizetype(bytes.size())))
                        .category == categoryKey) {
                    target = QString::fromStdString(details.CurrentKey());
                    break;
                }
                if (details.AtStart())
                    break;
                details.MovePrior();
            }
        }
    } catch (const std::exception&) {
        target.clear();
    }
    if (target.isEmpty() || !hasKey(stores_.ClipData, target))
        return std::nullopt;

    const QString newText = editCache_.plainText();
    std::string old;
    stores_.ClipData.ReadItem(old);
    editCache_.load(QByteArray::fromStdString(old));
    editCache_.setText(editCache_.plainText() + QStringLiteral("\r\n") + newText);
    stores_.ClipData.ReplaceItem(bytesOf(editCache_.serialise()));
    AddClipResult result;
    result.outcome = AddClipResult::Outcome::Appended;
    result.key = target;
    return result;
}

void ClipCreator::storeNote(const QString& key, bool prompt, const QString& html) {
    QByteArray note;
    if (prompt) {
        if (!prompt_)
            return;
        const std::optional<QString> comments = prompt_->askComments();
        if (!comments)
            return;
        note = encodeNote(*comments);
    } else if (!html.isEmpty()) {
        note = encodeNote(html);
    } else {
        return;
    }
    qdb::TQDB& notes = stores_.NoteData;
    if (hasKey(notes, key))
        notes.ReplaceItem(bytesOf(note));
    else
        notes.AddItem(bytesOf(note), bytesOf(key.toUtf8()));
}

AddClipResult ClipCreator::AddClip(const QString& Name, const QString& SizeText, bool Prompt,
                                   const QString& HTML, const QString& CategoryKey,
                                   const QString& URL, const QString& Type, const QString& Window) {
    const QDateTime now = clock_.currentDateTime();
    const quint32 tick = clock_.tickCount();

    const std::optional<ClipType> type = clipTypeFromName(Type);
    std::optional<AddClipResult> appended;
    if (appendClips_ && type == ClipType::Text)
        appended = append(CategoryKey);

    AddClipResult result;
    if (appended) {
        result = *appended;
    } else {
        DetailRecord record{CategoryKey, Name, SizeText, formatDetailDate(now), Window, Type, URL};
        const QByteArray recordBytes = serializeDetailRecord(record);
        const QByteArray content =
            type == ClipType::Bitmap ? imageCache_.toBmp() : editCache_.serialise();

        // Two clips within one tick would share a key; the next free tick keeps the order.
        QString key;
        for (quint32 i = 0; i < kKeyAttempts; ++i) {
            const QString candidate = makeClipKey(now, tick + i);
            if (!hasKey(stores_.Details, candidate) && !hasKey(stores_.ClipData, candidate) &&
                !hasKey(stores_.NoteData, candidate)) {
                key = candidate;
                break;
            }
        }
        if (key.isEmpty()) {
            messages_.showMessage(kDuplicateKeyMessage, MessageIcon::Information);
            result.outcome = AddClipResult::Outcome::DuplicateKey;
            return result;
        }
        const QByteArray keyBytes = key.toUtf8();
        stores_.Details.AddItem(bytesOf(recordBytes), bytesOf(keyBytes));
        try {
            stores_.ClipData.AddItem(bytesOf(content), bytesOf(keyBytes));
        } catch (...) {
            // No detail record without its content.
            if (stores_.Details.LocateKey(bytesOf(keyBytes)))
                stores_.Details.RemoveItem();
            throw;
        }
        // A stored picture is read back from the store when shown: its decoded and encoded
        // copies are not kept beside the viewer's.
        if (type == ClipType::Bitmap)
            imageCache_.clear();
        result.outcome = AddClipResult::Outcome::Added;
        result.key = key;
        result.record = parseDetailRecord(recordBytes);
    }

    // A note that needs no answer belongs to the records made durable before any display.
    const bool added = result.outcome == AddClipResult::Outcome::Added;
    if (added && !Prompt)
        storeNote(result.key, false, HTML);
    if (onStored_)
        onStored_();
    if (list_)
        list_->processPendingEvents();
    if (added && Prompt)
        storeNote(result.key, true, HTML);

    if (!list_)
        return result;
    const QString shown = list_->selectedCategoryKey();
    if (shown.isEmpty() || shown != CategoryKey.trimmed())
        return result;
    if (result.outcome == AddClipResult::Outcome::Added) {
        const DetailRecord& r = result.record;
        list_->insertTopRow({r.name, SizeText, r.date, r.window, Type, r.url, result.key,
                             clipListIcon(type, !r.url.isEmpty())});
    }
    list_->selectTopRow();
    return result;
}

} // namespace scrapwell
