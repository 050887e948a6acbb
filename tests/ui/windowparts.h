#pragma once
// The main window's controls as a user's tools reach them: by their object names. Tests drive
// the window through these and its public methods, never through its data
// (`using namespace test::parts;`).

#include "ui/cliplistmodel.h"
#include "ui/splitterbar.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace scrapwell::test::parts {

// The child of the window with this name; a test failure (and null) when there is none.
template <class T>
T* part(const QObject& window, const char* name,
        Qt::FindChildOptions options = Qt::FindChildrenRecursively) {
    T* found = window.findChild<T*>(QString::fromLatin1(name), options);
    if (!found)
        ADD_FAILURE() << "the window has no " << name;
    return found;
}

// A command of the menus and pop-up menus ("mnuCopy", "popDelete", "vpUndo"), or a toolbar
// button ("tbFont").
inline QAction* action(const QObject& window, const char* name) {
    return part<QAction>(window, name);
}
// A submenu ("mnuChangeCase", "vpChangeCase", "mnuMerge") or a pop-up menu ("DetPop").
inline QMenu* menu(const QObject& window, const char* name) {
    return part<QMenu>(window, name);
}
// MainDock's toolbars: "FileBar", "EditBar" (the Edit toolbar, not the clip page's EditBar),
// "ToolsBar".
inline QToolBar* mainToolbar(const QObject& window, const char* name) {
    return part<QToolBar>(window, name, Qt::FindDirectChildrenOnly);
}

// The panes.
inline QTreeWidget* etCategories(const QObject& w) {
    return part<QTreeWidget>(w, "etCategories");
}
inline QTableView* lstDetails(const QObject& w) {
    return part<QTableView>(w, "lstDetails");
}
inline ClipListModel* clipList(const QObject& w) {
    return part<ClipListModel>(w, "clipList");
}
inline SplitterBar* Splitter1(const QObject& w) {
    return part<SplitterBar>(w, "Splitter1");
}
inline SplitterBar* HSplit(const QObject& w) {
    return part<SplitterBar>(w, "HSplit");
}
inline QTabWidget* tc1(const QObject& w) {
    return part<QTabWidget>(w, "tc1");
}
// The clip page's toolbar.
inline QToolBar* EditBar(const QObject& w) {
    QWidget* page = part<QWidget>(w, "ClipPage");
    return page ? part<QToolBar>(*page, "EditBar") : nullptr;
}
inline QTextEdit* EditView(const QObject& w) {
    return part<QTextEdit>(w, "EditView");
}
inline QScrollArea* ImageView(const QObject& w) {
    return part<QScrollArea>(w, "ImageView");
}
inline QLabel* ImageViewer(const QObject& w) {
    return part<QLabel>(w, "ImageViewer");
}
inline QPlainTextEdit* memoComments(const QObject& w) {
    return part<QPlainTextEdit>(w, "memoComments");
}
inline QToolBar* webbar(const QObject& w) {
    return part<QToolBar>(w, "webbar");
}
inline QStatusBar* WebStatus(const QObject& w) {
    return part<QStatusBar>(w, "WebStatus");
}
inline QStatusBar* StatusBar1(const QObject& w) {
    return part<QStatusBar>(w, "StatusBar1");
}
inline QTimer* Timer1(const QObject& w) {
    return part<QTimer>(w, "Timer1");
}

} // namespace scrapwell::test::parts
