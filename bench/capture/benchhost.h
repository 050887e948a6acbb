#pragma once
// What the capture benchmarks share: no one answers questions, and the main window's part is
// the save after each capture as "SaveWhen" says (1 unless set).

#include "capture/capturepipeline.h"
#include "data/storemaintenance.h"
#include "platform/messages.h"

namespace scrapwell {

struct BenchHost : CaptureHost {
    StoreMaintenance* maintenance = nullptr;
    int saveWhen = 1;
    void setTimerEnabled(bool) override {}
    WindowHandle mainWindow() override { return 1; }
    bool copyingClip() override { return false; }
    QString defaultCategoryKey() override { return QStringLiteral("000001000000Scrapwell"); }
    void processPendingEvents() override {}
    void saveStores() override { maintenance->tbSaveClick(saveWhen); }
    void resetShownItem() override {}
    void tuneStoreCaches() override {}
    void setPastePickerHotKeyActive(bool) override {}
};

} // namespace scrapwell
