/*
 * Adapts the window's MainToolBar to the ToolBarPort interface. createToolBarPort builds a
 * MainToolBarPort, which creates the bar and forwards nearly every call to it unchanged.
 * connectSignals is where the bar meets the main window. It wires the bar's own signals, the board
 * commands, the color picker and stamp dialogs, and each button signal to a MainWindow handler.
 * The port keeps only a pointer to the bar and never deletes it.
 */
#include "documents/toolbarport.h"

#include <memory>

#include "mainwindow/boardcommands.h"
#include "mainwindow/mainwindow.h"
#include "toolbar/colordialog.h"

#include "toolbar/maintoolbar.h"

namespace {

// The window's MainToolBar behind the port.
class MainToolBarPort : public ToolBarPort
{
public:
    // The bar is made here, with the given paint properties and parent, rather than handed in, so
    // each port has its own bar.
    MainToolBarPort(PaintProperty *properties, QWidget *parent)
        : bar(new MainToolBar(properties, parent))
    {}

    // The bar itself, for callers that need it as a plain widget.
    QWidget *widget() override { return bar; }
    void buildLayouts() override { bar->buildLayouts(); }
    void completeSetup() override { bar->completeSetup(); }
    void setNoFocusPolicy() override { bar->setNoFocusPolicy(); }

    // Each QObject::connect uses w as its context object, so Qt drops those connections when w is
    // destroyed. Each lambda calls w by pointer.
    void connectSignals(MainWindow *w) override
    {
        bar->connectSignals();
        connectBoardCommands(bar, w);
        // Every pick opens ColorDialog over w and passes a pointer to the window's recentcolors
        // list, so all picks share that one list.
        bar->setColorPicker(
            [w](const QString &title, const QString &initial, const QString &extra) {
                return ColorDialog::pickColor(w, &w->settings.recentcolors, title, initial, extra);
            });
        // The first callback returns w->askQuestion's answer to the bar; the second only shows a
        // message through w->showMessage.
        bar->setStampBoxes([w](const QString &text) { return w->askQuestion(text); },
                           [w](const QString &text) { w->showMessage(text); });
        QObject::connect(bar, &MainToolBar::paintToolClicked, w, [w] { w->selectPaintTool(); });
        QObject::connect(bar, &MainToolBar::exportPDFTriggered, w,
                         [w] { w->showPdfWriterDialog(); });
        QObject::connect(bar, &MainToolBar::appSettingsClicked, w,
                         [w] { w->onAppSettingsClicked(); });
        QObject::connect(bar, &MainToolBar::pdfResetClicked, w, [w] { w->onPdfResetClicked(); });
        QObject::connect(bar, &MainToolBar::floatCameraClicked, w,
                         [w] { w->onFloatCameraClicked(); });
        QObject::connect(bar, &MainToolBar::countdownTimerClicked, w,
                         [w] { w->onCountdownTimerClicked(); });
        // The command reaches the window as the bar's int, unconverted.
        // RecordingController::stepFromInt later maps anything but 1, 2 or 3 to Idle.
        QObject::connect(bar, &MainToolBar::recordStartClicked, w,
                         [w](int command) { w->onRecordStartClicked(command); });
        QObject::connect(bar, &MainToolBar::recordStopClicked, w,
                         [w] { w->onRecordStopClicked(); });
        QObject::connect(bar, &MainToolBar::boardGridTypeChanged, w,
                         [w](int type) { w->onBoardGridTypeChanged(type); });
        QObject::connect(bar, &MainToolBar::stampChecked, w,
                         [w](const QString &name) { w->onStampChecked(name); });
        QObject::connect(bar, &MainToolBar::stampTeacherPointerSeted, w,
                         [w](const QString &value) { w->onStampTeacherPointerSeted(value); });
    }

    // The click calls are forwarded to the bar as they are; the port adds no state and no checks.
    void clickOpenFile() override { bar->clickOpenFile(); }
    void clickOpenClipboardFile() override { bar->clickOpenClipboardFile(); }
    void clickNewBoard() override { bar->clickNewBoard(); }
    void triggerExportImage() override { bar->triggerExportImage(); }
    void clickUndo() override { bar->clickUndo(); }
    void clickRedo() override { bar->clickRedo(); }
    void clickCut() override { bar->clickCut(); }
    void clickCopy() override { bar->clickCopy(); }
    void clickPaste() override { bar->clickPaste(); }
    void clickSelectAll() override { bar->clickSelectAll(); }
    void clickCancel() override { bar->clickCancel(); }
    void clickDelete() override { bar->clickDelete(); }
    void clickPresetBrush(int n) override { bar->clickPresetBrush(n); }
    void clickZoom(int n) override { bar->clickZoom(n); }
    void clickCanvasClean() override { bar->clickCanvasClean(); }
    void clickPaintTool(int tool) override { bar->clickPaintTool(tool); }
    void clickFontBold() override { bar->clickFontBold(); }
    void clickFontItalic() override { bar->clickFontItalic(); }
    void clickFontUnderline() override { bar->clickFontUnderline(); }
    void clickRecordStart() override { bar->clickRecordStart(); }
    void clickRecordStop() override { bar->clickRecordStop(); }

    // The enable setters forward in the same way. The port keeps no copy of what is enabled.
    void setOpenClipboardFileEnabled(bool on) override { bar->setOpenClipboardFileEnabled(on); }
    void setExportEnabled(bool on) override { bar->setExportEnabled(on); }
    void setUndoEnabled(bool on) override { bar->setUndoEnabled(on); }
    void setRedoEnabled(bool on) override { bar->setRedoEnabled(on); }
    void setCutEnabled(bool on) override { bar->setCutEnabled(on); }
    void setCopyEnabled(bool on) override { bar->setCopyEnabled(on); }
    void setPasteEnabled(bool on) override { bar->setPasteEnabled(on); }
    void setSelectAllEnabled(bool on) override { bar->setSelectAllEnabled(on); }
    void setCancelEnabled(bool on) override { bar->setCancelEnabled(on); }
    void setDeleteEnabled(bool on) override { bar->setDeleteEnabled(on); }
    void setZoomEnabled(bool on) override { bar->setZoomEnabled(on); }
    void setRotateEnabled(bool on) override { bar->setRotateEnabled(on); }
    void setCanvasCleanEnabled(bool on) override { bar->setCanvasCleanEnabled(on); }
    void setImpureImageEnabled(bool on) override { bar->setImpureImageEnabled(on); }
    void setBoardGridEnabled(bool on) override { bar->setBoardGridEnabled(on); }
    void setFloatCameraEnabled(bool on) override { bar->setFloatCameraEnabled(on); }
    void setCountdownTimerEnabled(bool on) override { bar->setCountdownTimerEnabled(on); }
    void setPdfResetEnabled(bool on) override { bar->setPdfResetEnabled(on); }
    void setRecordStartEnabled(bool on) override { bar->setRecordStartEnabled(on); }
    void setRecordStopEnabled(bool on) override { bar->setRecordStopEnabled(on); }

    // RecordingController sends the running count of seconds here on each clock tick.
    void setRecordTime(int seconds) override { bar->setRecordTime(seconds); }
    // RecordingController passes an empty string when no earlier file's words are held, and the
    // joined words, one per line, while a recording runs or a start waits.
    void setRecordNote(const QString &text) override { bar->setRecordNote(text); }
    // RecordingController calls this after a refused or failed start, or when an engine error ends
    // the recording.
    void resetRecordState() override { bar->resetRecordState(); }
    void setPresetBrush(int n, int size, const QString &fore, const QString &back) override
    {
        bar->setPresetBrush(n, size, fore, back);
    }
    // Only brushes 1 to 4 are answered. For example, n = 0 or 5 returns false and leaves size,
    // fore and back as they were. Otherwise the bar's preset is copied into all three outputs.
    bool presetBrush(int n, int &size, QString &fore, QString &back) const override
    {
        if (n < 1 || n > 4)
            return false;
        const PresetBrush brush = bar->presetBrush(n);
        size = brush.size;
        fore = brush.forecolor;
        back = brush.backcolor;
        return true;
    }

private:
    // Set once in the constructor and never changed afterwards.
    MainToolBar *bar = nullptr;
};

} // namespace

// MainToolBarPort lives in an unnamed namespace, so this factory is the only way to get one.
// Callers see just the ToolBarPort interface.
std::unique_ptr<ToolBarPort> createToolBarPort(PaintProperty *properties, QWidget *parent)
{
    return std::make_unique<MainToolBarPort>(properties, parent);
}
