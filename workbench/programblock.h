// The program block: brings the program up in a fixed order while the
// splash window shows a dot per module, runs the event loop until the main
// window closes, then destroys the modules in the reverse order.
//
// The main window comes first (it is the application's main window); the
// second module reads the local settings and the language file and restores
// the main window's placement, and, destroyed second to last, writes the
// settings back while the main window still exists.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tamsel::data {
class MessageBoxUi;
}

namespace tamsel::workbench {

class TLoadFm;
class TMainFm;

class TProgramBlock {
public:
    // arguments: the program's (argument 0 the program itself); programFile
    // names the program whose local ini file is read (default: this one).
    explicit TProgramBlock(const QStringList& arguments, const QString& programFile = QString());
    // Destroys the modules in the reverse order of their creation.
    ~TProgramBlock();
    TProgramBlock(const TProgramBlock&) = delete;
    TProgramBlock& operator=(const TProgramBlock&) = delete;

    // Every module of the program, in creation order.
    static const QStringList& ModuleOrder();

    // Shows the splash and creates the modules; then the splash finishes.
    void CreateModules();
    // Shows the main window and runs the event loop until it closes. The
    // result is the program's exit status: for an unattended command-line
    // run 0 only when the login and its script succeeded; 1 when a fatal
    // settings error ends the program before it starts.
    int Run();

    TMainFm* MainWindow() const { return mainWindow_; }
    TLoadFm* Splash() const;
    // The modules created, in order (those not part of the program yet are
    // left out).
    const QStringList& CreatedModules() const { return created_; }
    // The splash label after each appended dot.
    const QStringList& SplashTexts() const { return splashTexts_; }
    // Called with each module's name as it is destroyed (tests).
    std::function<void(const QString&)> OnModuleDestroyed;

private:
    void Add(const QString& name, std::function<void()> destroy);
    void Dot();

    QStringList arguments_;
    QPointer<TLoadFm> splash_;
    TMainFm* mainWindow_ = nullptr;
    QStringList created_;
    QStringList splashTexts_;
    std::vector<std::pair<QString, std::function<void()>>> modules_;
    std::unique_ptr<data::MessageBoxUi> unattendedUi_;
    data::MessageBoxUi* previousUi_ = nullptr;
    bool uiInstalled_ = false;
};

} // namespace tamsel::workbench
