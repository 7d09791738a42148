#pragma once

#include <QFile>
#include <QMap>
#include <QStringList>
#include <QTimer>

#include "documents/toolbarport.h"
#include "platform/clipboardsource.h"
#include "platform/hotkeygrabber.h"
#include "platform/windowtree.h"

// A drawing that shows the file it names: what a hostile "picture" may be.
inline QByteArray drawingNaming(const QString &file)
{
    // The path enters the href as the bytes QFile::encodeName gives, inside a 64x48 drawing whose
    // image fills it.
    return "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
           "width='64' height='48'><image width='64' height='48' xlink:href='" +
           QFile::encodeName(file) + "'/></svg>";
}

// Records every toolbar call as "name" or "name:arg".
class FakeToolBar : public ToolBarPort
{
public:
    QStringList calls;

    void clickOpenFile() override { calls << "open"; }
    void clickOpenClipboardFile() override { calls << "openClipboard"; }
    void clickNewBoard() override { calls << "newBoard"; }
    void triggerExportImage() override { calls << "exportImage"; }
    void clickUndo() override { calls << "undo"; }
    void clickRedo() override { calls << "redo"; }
    void clickCut() override { calls << "cut"; }
    void clickCopy() override { calls << "copy"; }
    void clickPaste() override { calls << "paste"; }
    void clickSelectAll() override { calls << "selectAll"; }
    void clickCancel() override { calls << "cancel"; }
    void clickDelete() override { calls << "delete"; }
    // Calls with arguments put them after colons, so clickPresetBrush(2) logs "brush:2".
    void clickPresetBrush(int n) override { calls << QStringLiteral("brush:%1").arg(n); }
    void clickZoom(int n) override { calls << QStringLiteral("zoom:%1").arg(n); }
    void clickCanvasClean() override { calls << "clean"; }
    void clickPaintTool(int n) override { calls << QStringLiteral("tool:%1").arg(n); }
    void clickFontBold() override { calls << "bold"; }
    void clickFontItalic() override { calls << "italic"; }
    void clickFontUnderline() override { calls << "underline"; }
    void clickRecordStart() override { calls << "recordStart"; }
    void clickRecordStop() override { calls << "recordStop"; }
    void resetRecordState() override { calls << "resetRecord"; }
    void setUndoEnabled(bool on) override { calls << QStringLiteral("undoEnabled:%1").arg(on); }
    void setPresetBrush(int n, int size, const QString &fore, const QString &back) override
    {
        // arg(fore, back) fills %3 and %4 in one call: preset 1 at size 4 with "red" and "white"
        // logs "preset:1:4:red:white".
        calls << QStringLiteral("preset:%1:%2:%3:%4").arg(n).arg(size).arg(fore, back);
    }
    void setFloatCameraEnabled(bool on) override
    {
        calls << QStringLiteral("floatCameraEnabled:%1").arg(on);
    }
};

// Grants every key except those listed as taken or unavailable.
class FakeGrabber : public HotKeyGrabber
{
public:
    QMap<int, Result> answers; // keyed by hot-key identifier
    QStringList log;

    Result grab(int modifiers, int virtualKey) override
    {
        log << QStringLiteral("grab %1 %2").arg(modifiers).arg(virtualKey);
        // The lookup key is modifiers XOR virtualKey, so a test must store its answer under that
        // same combination; any key missing from the map is Grabbed.
        return answers.value(modifiers ^ virtualKey, Grabbed);
    }
    void ungrab(int modifiers, int virtualKey) override
    {
        log << QStringLiteral("ungrab %1 %2").arg(modifiers).arg(virtualKey);
    }
};

// A desktop given as titles and child lists.
class FakeTree : public WindowTree
{
public:
    QList<WindowHandle> tops;
    QMap<WindowHandle, QList<WindowHandle>> children;
    QMap<WindowHandle, QString> titles;
    // Zero until activateWindow is called, then the last handle passed to it.
    WindowHandle activated = 0;

    QList<WindowHandle> topLevelWindows() const override { return tops; }
    QList<WindowHandle> childWindows(WindowHandle w) const override { return children.value(w); }
    QString windowTitle(WindowHandle w) const override { return titles.value(w); }
    bool activateWindow(WindowHandle w) override
    {
        activated = w;
        // Every activation reports success.
        return true;
    }
};

// The clipboard's owner: it answers with offer on the next turn of the event loop or, hung,
// never (a program that took the clipboard and stopped reading its connection).
class FakeClipboardSource : public ClipboardSource
{
public:
    void read(int serial, bool) override
    {
        ++reads;
        if (!hung)
            QTimer::singleShot(0, this, [=] { emit answered(serial, offer); });
    }
    void cancel() override {}

    ClipboardContent offer;
    bool hung = false;
    // Counts every read, including those a hung source never answers.
    int reads = 0;
};
