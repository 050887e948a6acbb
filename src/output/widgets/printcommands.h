#pragma once
// The main window's printing: "&Print ..." and "Print Pre&view ..." of the shown pane,
// "Page Set&up ...", and "P&rint Selected Clips". Every page goes through PagePainter.

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;

namespace scrapwell {

class ClipOutputHost;
class UserMessages;

inline const QString kPrintCommentsQuestion = QStringLiteral("Print comments with each clip ?");
inline const QString kPrinterNotStartedMessage =
    QStringLiteral("The printer could not be started.");

class ClipPrintCommands : public QObject {
    Q_OBJECT
public:
    ClipPrintCommands(ClipOutputHost& host, UserMessages& messages, QObject* parent = nullptr);
    ~ClipPrintCommands() override;

    // PrintIt: the shown comments, text or picture to the printer (after the print dialog)
    // or to the preview window.
    void PrintIt(bool preview);
    void PageSetupClick();
    // The selected clips as one print job, each clip from a new page.
    void PrintSelectedClick();

    // The printer all commands print to; its page setup lasts for the session. Made on first
    // use: making it loads the print system's plug-in, which asks the print server.
    QPrinter& printer();
    // The print dialog of "&Print ..." and "P&rint Selected Clips", with the printers and
    // the PDF file: true to print. The platform's dialog unless replaced.
    std::function<bool(QPrinter&)> printDialog;
    // The preview window, shown modal; replaced by tests to look at its pages.
    std::function<void(QPrinter&, const std::function<void(QPrinter*)>&)> showPreview;
    // Print jobs started so far.
    int printJobs() const { return jobs_; }

private:
    // The shown pane's pages; false when no pane that prints is shown.
    bool printShownPane(QPrinter& printer);
    bool hasPrintablePane() const;

    ClipOutputHost& host_;
    UserMessages& messages_;
    std::unique_ptr<QPrinter> printer_;
    int jobs_ = 0;
    // A print runs (its dialogs and its events between clips): the printer is in use.
    bool printing_ = false;
};

} // namespace scrapwell
