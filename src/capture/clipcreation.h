#pragma once
// AddClip: one captured item becomes a stored clip (detail record, content, note) or, in
// "Append Clips" mode, is added to the newest text clip of its category.

#include "model/clipkey.h"
#include "model/detailrecord.h"
#include "platform/messages.h"

#include <QString>
#include <functional>
#include <optional>

namespace qdb {
class TQDB;
}

namespace scrapwell {

class EditCache;
class ImageCache;

inline const QString kDuplicateKeyMessage = QStringLiteral("Duplicate Key in Index.");

// The comments dialog of a prompting rule (TfrmGetComments).
class ClipCommentsPrompt {
public:
    virtual ~ClipCommentsPrompt() = default;
    // The typed text when the user pressed "OK"; nothing when the dialog was closed otherwise.
    virtual std::optional<QString> askComments() = 0;
};

// Columns of the list: "Name", "Size", "Date", "Window", "Type", "URL" and the clip key.
inline constexpr int kClipListColumns = 7;
inline constexpr int kNameColumn = 0;
inline constexpr int kSizeColumn = 1;
inline constexpr int kDateColumn = 2;
inline constexpr int kWindowColumn = 3;
inline constexpr int kTypeColumn = 4;
inline constexpr int kUrlColumn = 5;
inline constexpr int kClipKeyColumn = 6;

struct ClipListRow {
    QString caption; // the name as stored, trimmed
    QString size;
    QString date;
    QString window;
    QString type; // the in-memory type name (clipTypeName)
    QString url;
    QString clipKey;
    int icon = kIconTextClip;
    friend bool operator==(const ClipListRow&, const ClipListRow&) = default;
};

// The main window's clip list as clip creation sees it.
class ClipListView {
public:
    virtual ~ClipListView() = default;
    // Key of the category selected in the tree; empty when none is selected.
    virtual QString selectedCategoryKey() = 0;
    // Insert the row at the top of the list and deselect all rows.
    virtual void insertTopRow(const ClipListRow& row) = 0;
    // Select the top row and show it (with the web pane showing: keep the "Web Browser" tab).
    virtual void selectTopRow() = 0;
    // Process pending window messages.
    virtual void processPendingEvents() = 0;
};

struct ClipStores {
    qdb::TQDB& Details;
    qdb::TQDB& ClipData;
    qdb::TQDB& NoteData;
};

struct AddClipResult {
    enum class Outcome {
        Added,        // a new clip under key
        Appended,     // the text went to the clip under key
        DuplicateKey, // no free key: nothing stored, kDuplicateKeyMessage shown
    };
    Outcome outcome = Outcome::Added;
    QString key;
    DetailRecord record; // the record written (Added)
};

class ClipCreator {
public:
    ClipCreator(ClipStores stores, EditCache& editCache, ImageCache& imageCache,
                UserMessages& messages, const ClipClock& clock);

    // mnuAppend: unchecked at start, not stored.
    bool appendClips() const { return appendClips_; }
    void setAppendClips(bool on) { appendClips_ = on; }

    // Both may be null: then no comments are asked for and no list is updated.
    void setCommentsPrompt(ClipCommentsPrompt* prompt) { prompt_ = prompt; }
    void setListView(ClipListView* view) { list_ = view; }
    // Runs once the clip's records are written, before the list and the viewer show it (the
    // capture's secure save); may be empty.
    void setOnStored(std::function<void()> onStored) { onStored_ = std::move(onStored); }

    // The buffers AddClip reads.
    EditCache& editCache() { return editCache_; }

    // The caller fills EditCache (Text, RTF, Drop Files) or ImageCache (Bitmap) first. A key
    // taken already (same second and tick) is moved on to the next free tick. With "Append
    // Clips" on, a Text clip joins the newest clip of its category; a category without clips
    // gets a new clip instead. Store errors are passed on; a clip whose content could not be
    // stored leaves no detail record behind.
    AddClipResult AddClip(const QString& Name, const QString& SizeText, bool Prompt,
                          const QString& HTML, const QString& CategoryKey, const QString& URL,
                          const QString& Type, const QString& Window);

private:
    std::optional<AddClipResult> append(const QString& categoryKey);
    void storeNote(const QString& key, bool prompt, const QString& html);

    ClipStores stores_;
    EditCache& editCache_;
    ImageCache& imageCache_;
    UserMessages& messages_;
    const ClipClock& clock_;
    ClipCommentsPrompt* prompt_ = nullptr;
    ClipListView* list_ = nullptr;
    bool appendClips_ = false;
    std::function<void()> onStored_;
};

} // namespace scrapwell
