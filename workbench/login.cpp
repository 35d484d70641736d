// The login and the logout of the main window.
//
// Three stages on the connection "DEFAULT" (slot 0): connect as the
// connection's technical zero user (its password deciphered first when the
// section stores passwords ciphered), read the user's row with the
// connection file's user-info SQL, check the typed password against the
// stored hash it returns, and reconnect with the database account of the
// row. Every value that reaches SQL is bound as a parameter.
//
// The typed password never leaves the program: the user-info SQL selects
// the row by :MXUSER and returns the bcrypt hash in the column NAMEPASS,
// which is checked here with the same routine on every database layer. A
// text that still asks for :MXPASS gets it only on SQLite, which runs inside
// the program; a database server would see it in its statement log and
// error texts, so there such a text is refused. The typed and the database
// passwords never reach a box, a log or the message window.
#include "data/scopedsql.h"
#include "workbench/mainfm.h"

#include "data/connection.h"
#include "data/datamd.h"
#include "data/ids.h"
#include "data/languagesettings.h"
#include "data/localsettings.h"
#include "data/loginstate.h"
#include "data/messagebox.h"
#include "data/passwords.h"
#include "data/progresswindow.h"
#include "data/sqlitefunctions.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/sqlobjectnav.h"
#include "data/strutils.h"
#include "data/textconvert.h"
#include "data/windowlist.h"
#include "platform/ini/inifile.h"
#include "reports/repdatamd.h"
#include "script/host/scriptdm.h"
#include "workbench/commandline.h"
#include "workbench/imagemd.h"
#include "workbench/loginscripts.h"
#include "workbench/passwordfm.h"
#include "workbench/tracerlink.h"
#include "workbench/treeselectfm.h"

#include <QDateTime>
#include <QStatusBar>
#include <exception>

namespace tamsel::workbench {

namespace {

const QString& WrongPasswordText() {
    static const QString text =
        QStringLiteral("Имя пользователя или пароль введен неверно. Ошибка подключения к базе данных.");
    return text;
}

void HideProgress() {
    if (data::TProgressFm* progress = data::ProgressFm())
        progress->HideProgress();
}


// The first column value of every row of an opened query.
QStringList ColumnTexts(int handle, const QString& column) {
    QStringList values;
    while (!data::SQLEof(handle)) {
        values << data::VToStr(data::GetFieldAs(handle, column, data::vAsVariant));
        data::SQLNext(handle);
    }
    return values;
}

// SQLite connections get the password functions the user-info SQL may call.
void RegisterConnectionFunctions() {
    data::TConnectionEntry& entry = data::DataMd().Connections[0];
    if (entry.Connection)
        data::RegisterSqliteFunctions(entry.Connection->database());
}

// Days since 30 December 1899, the fraction the time of day.
double ToDateTimeValue(const QDateTime& moment) {
    return double(QDate(1899, 12, 30).daysTo(moment.date())) + moment.time().msecsSinceStartOfDay() / 86400000.0;
}

// An unattended run that cannot go on ends the program instead of waiting.
void EndFailedUnattendedRun(TMainFm* window) {
    if (!IsUnattendedRun())
        return;
    CommandLineExitStatus() = 1;
    QuietExit() = true;
    window->close();
}

// Whether a connection code ("NAME=LAYER") names a layer and a section of
// that layer's connection file. Asked only to word a failed login, so it
// reads the file without a word of its own (the login dialog's list has
// said what is wrong with the files).
bool IsKnownConnectionCode(const QString& code) {
    const int layer = data::DriverTypeOfName(data::NameValuePart(code, true));
    if (layer == data::dtNone)
        return false;
    const QString file = data::ConnectionIniFileName(QStringLiteral("INIFILE"), layer);
    if (file.isEmpty())
        return false;
    const QString name = data::NameValuePart(code, false).trimmed();
    for (const QString& section : ini::IniFile(file).sections())
        if (section.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

void TMainFm::Connect() {
    if (data::IsDatabaseConnected(0))
        return;
    TMxPasswordDlg* dialog = PasswordDlg();
    QStringList items;
    data::ListAllConnections(items, true, true);
    dialog->SetDatabaseItems(items);
    const TCommandLine& line = CommandLine();
    if (line.Active) {
        dialog->SetPassword(line.Password);
        dialog->SetDatabaseCode(line.DatabaseCode);
        dialog->SetUserName(line.UserName);
    } else {
        dialog->SetDatabaseCode(data::LocalSettings().DefaultDataBaseCode);
        dialog->SetUserName(data::LocalSettings().DefaultUserName);
        if (dialog->Execute() != 1)
            return;
    }

    if (!ConnectAsZeroUser() || !ReadUserAccount()) {
        EndFailedUnattendedRun(this);
        return;
    }
    if (!ConnectAsUser()) {
        HideProgress();
        data::DisconnectDatabase(0);
        Disconnect();
        EndFailedUnattendedRun(this);
        return;
    }
    try {
        AfterLogin();
        RunCommandLineScript();
    } catch (const std::exception& e) {
        HideProgress();
        data::ShowErrorWithException(WrongPasswordText(), e);
        data::DisconnectDatabase(0);
        Disconnect();
        EndFailedUnattendedRun(this);
    }
}

void TMainFm::AfterLogin() {
    if (reports::TRepDataMd* reports = reports::TRepDataMd::Instance())
        reports->LoadSpellerScales();
    data::LoadAdsSettings(data::DataMd().AdsSettings);
    data::LoginState().LoginDateTime = ToDateTimeValue(QDateTime::currentDateTime());
    ShowConnectActions(true);
    setWindowTitle(data::LanguageSettings().Title + QStringLiteral(" - ") + data::LoginState().ConnectionName);
    data::LocalSettings().DefaultUserName = PasswordDlg()->GetUserName();
    ShowTrees(true, true);
    // The login has succeeded: its code is the next login's choice.
    data::LocalSettings().DefaultDataBaseCode = PasswordDlg()->GetDatabaseCode();
    RunStoredScript(QStringLiteral("MX_AFTERCONNECT"), false);
}

void TMainFm::RunCommandLineScript() {
    const TCommandLine& line = CommandLine();
    if (!line.Active)
        return;
    bool succeeded = true;
    if (line.ScriptName != QLatin1String("NONE")) {
        if (data::AccessLevel() == 1 || MayRunScript(line.ScriptName)) {
            // An unattended run has succeeded only once its logout has: its
            // end lines wait for the close (TMainFm::closeEvent).
            if (IsUnattendedRun())
                if (host::TScriptDm* host = host::TScriptDm::Instance())
                    host->HoldEndLinesOfNextRun();
            const TScriptRunOutcome outcome = RunStoredScript(line.ScriptName, false);
            if (outcome == TScriptRunOutcome::Missing && IsUnattendedRun())
                data::ShowError(QStringLiteral("Script Error: Script unit not found:") + line.ScriptName);
            succeeded = outcome == TScriptRunOutcome::Succeeded;
        } else {
            data::ShowError(QStringLiteral("У вас нет прав на запуск скрипта ") + line.ScriptName);
            succeeded = false;
        }
    }
    CommandLineExitStatus() = succeeded ? 0 : 1;
    if (line.CloseAfterRun) {
        QuietExit() = true;
        close();
    }
}

bool TMainFm::ConnectAsZeroUser() {
    const QString code = PasswordDlg()->GetDatabaseCode();
    // The saved code (the next login's choice) is rewritten only by a login
    // that succeeds (AfterLogin): a mistyped code must not erase it.
    // The dialog offers only the codes it lists: a command line's code that
    // is not among them leaves it empty, and is named as it was given.
    const QString asked = code.isEmpty() && CommandLine().Active ? CommandLine().DatabaseCode : code;
    const auto failureText = [&asked] {
        QString text = QStringLiteral("Ошибка подключения с пользователем по умолчанию.");
        if (!asked.trimmed().isEmpty() && !IsKnownConnectionCode(asked))
            text += QStringLiteral("\rСоединение \"%1\" не найдено в файлах соединений.").arg(asked);
        return text;
    };
    data::TLoginState& state = data::LoginState();
    state.ConnectionName = data::NameValuePart(code, false);
    state.DriverType = data::DriverTypeOfName(data::NameValuePart(code, true));
    const int existing = data::FindConnectionByName(QStringLiteral("DEFAULT"));
    if (existing >= 0)
        data::FreeConnection(existing);
    try {
        const int handle = data::CreateConnection(state.DriverType, QStringLiteral("DEFAULT"), state.ConnectionName);
        if (handle > 0) { // the login connection must be slot 0
            data::FreeConnection(handle);
            throw data::EDataError(QStringLiteral("The connection DEFAULT cannot take slot 0"));
        }
        if (handle < 0 || !data::LogOnAsZeroUser(0)) {
            HideProgress();
            data::ShowError(failureText());
            return false;
        }
        RegisterConnectionFunctions();
        return true;
    } catch (const std::exception& e) {
        data::DisconnectDatabase(0);
        HideProgress();
        data::ShowErrorWithException(failureText(), e);
        return false;
    }
}

bool TMainFm::ReadUserAccount() {
    data::TLoginState& state = data::LoginState();
    state.UserName = PasswordDlg()->GetUserName();
    state.UserPassword = PasswordDlg()->GetPassword();
    PasswordDlg()->SetPassword(QString()); // the dialog keeps no password
    struct DisconnectAtEnd {
        ~DisconnectAtEnd() { data::DisconnectDatabase(0); }
    } disconnectAtEnd;
    // A password no stored hash can hold is refused whoever the user is, with
    // what is wrong with it alone: neither name nor password was checked.
    const qsizetype passwordBytes = state.UserPassword.toUtf8().size();
    if (passwordBytes > data::kMaxPasswordBytes) {
        HideProgress();
        data::ShowError(data::PasswordTooLongText(passwordBytes));
        return false;
    }
    try {
        data::TScopedSQL sql;
        const data::TConnectionLoginSettings& login = data::ConnectionLoginSettings();
        data::DefaultGetIdSQL() = login.SQLGetId;
        data::DefaultUpdateIdSQL() = login.SQLUpdateId;
        data::SetPasswordHook(login.CipherPassword ? &data::CipheredPassword : &data::PlainPassword);
        data::SetSQLText(sql.Handle(), login.SQLGetUserInfo, true);
        data::SetParamAs(sql.Handle(), QStringLiteral("MXUSER"), state.UserName, data::vAsString);
        if (data::SQLObjectOf(sql.Handle()).DataSet.params().findParam(QStringLiteral("MXPASS"))) {
            if (!data::SQLObjectOf(sql.Handle()).Conn().isSqlite())
                throw data::EDataError(QStringLiteral(
                    "The user-info SQL (MXSQLGetUserInfo) would send the typed password to the database server "
                    "(:MXPASS). Select the user by :MXUSER and return the stored password hash as NAMEPASS; "
                    "the program checks the password itself."));
            data::SetParamAs(sql.Handle(), QStringLiteral("MXPASS"), state.UserPassword, data::vAsString);
        }
        data::SQLOpen(sql.Handle());
        bool found = !data::SQLEof(sql.Handle());
        if (found) {
            if (!data::SQLFindField(sql.Handle(), QStringLiteral("namepass")))
                throw data::EDataError(QStringLiteral("The user-info SQL (MXSQLGetUserInfo) returns no column "
                                                      "NAMEPASS with the stored password hash"));
            const QString hash =
                data::VToStr(data::GetFieldAs(sql.Handle(), QStringLiteral("namepass"), data::vAsString));
            found = data::CheckPassword(hash, state.UserPassword);
        }
        state.DbUser = found ? data::VToStr(data::GetFieldAs(sql.Handle(), QStringLiteral("uname"), data::vAsString))
                             : QString();
        state.DbPassword = found ? data::VToStr(data::GetFieldAs(sql.Handle(), QStringLiteral("upass"), data::vAsString))
                                 : QString();
        return true;
    } catch (const std::exception& e) {
        HideProgress();
        // The connection's SQL text is no business of someone logging in.
        data::ShowErrorWithException(QStringLiteral("Ошибка запуска процедуры подключения к базе данных."), e);
        return false;
    }
}

bool TMainFm::ConnectAsUser() {
    data::TLoginState& state = data::LoginState();
    if (state.DbUser.isEmpty() || state.DbPassword.isEmpty()) {
        HideProgress();
        data::ShowError(WrongPasswordText());
        return false;
    }
    data::DisconnectDatabase(0);
    try {
        state.DbPassword = data::PasswordHook()(state.DbPassword, state.DbUser, true);
        if (!data::ConnectDatabase(0, state.DbUser, state.DbPassword)) {
            HideProgress();
            // The cause (never holding the password) follows the usual text.
            data::ShowErrorWithException(WrongPasswordText(), data::LastConnectionError());
            return false;
        }
        RegisterConnectionFunctions();
        data::LocalSettings().DefaultUserName = PasswordDlg()->GetUserName();
        data::SetAccessLevel(IsAdministrator(state.UserName) ? 1 : 0);
        state.GroupIds = ReadGroupIds(state.UserName).trimmed();
        if (data::AccessLevel() == 0 && state.GroupIds.isEmpty()) {
            data::ShowError(QStringLiteral("Пользователь не включен ни в одну группу\r\nОбратитесь к администратору программы."));
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        data::DisconnectDatabase(0);
        HideProgress();
        data::ShowErrorWithException(WrongPasswordText(), e);
        return false;
    }
}

bool TMainFm::IsAdministrator(const QString& userName) {
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(),
                     QStringLiteral("select ug.idusgr from mx_us u,mx_usgru ug  where u.id=ug.idus and u.name=:NAME "
                                    "and ug.idusgr=1 "),
                     true);
    data::SetParamAs(sql.Handle(), QStringLiteral("NAME"), userName, data::vAsString);
    data::SQLOpen(sql.Handle());
    return !data::SQLEof(sql.Handle()) &&
           !data::FieldIsNull(sql.Handle(), QStringLiteral("idusgr"));
}

QString TMainFm::ReadGroupIds(const QString& userName) {
    data::TScopedSQL sql;
    data::SetSQLText(sql.Handle(),
                     QStringLiteral("select ug.idusgr from mx_us u,mx_usgru ug  where u.id=ug.idus and u.name=:NAME "),
                     true);
    data::SetParamAs(sql.Handle(), QStringLiteral("NAME"), userName, data::vAsString);
    data::SQLOpen(sql.Handle());
    return ColumnTexts(sql.Handle(), QStringLiteral("idusgr")).join(QLatin1Char(','));
}

bool TMainFm::MayRunScript(const QString& scriptName) {
    const QString groups = data::LoginState().GroupIds;
    if (groups.isEmpty())
        return false;
    data::TScopedSQL sql;
    // The group ids are the integers ReadGroupIds read; the name is bound.
    data::SetSQLText(sql.Handle(),
                     QStringLiteral("select iduser from mx_perms where nameup=:NAMEUP and iduser in (") + groups +
                         QStringLiteral(")"),
                     true);
    data::SetParamAs(sql.Handle(), QStringLiteral("NAMEUP"), scriptName.trimmed().toUpper(), data::vAsString);
    data::SQLOpen(sql.Handle());
    return !data::SQLEof(sql.Handle()) && !data::FieldIsNull(sql.Handle(), QStringLiteral("IDUSER"));
}

bool TMainFm::Disconnect() {
    // A run on the host engine (a traced run paused, say) holds the engine
    // MX_BEFOREDISCONNECT needs, and nothing may be freed under it: the run
    // is stopped, and the logout follows once it has returned.
    if (EngineInRun()) {
        StopRunningScript();
        if (TracerExists() && TracerLink().Unload)
            TracerLink().Unload();
        AfterRun([this] { Disconnect(); });
        return false;
    }
    // Every question about unsaved work comes before anything closes: a
    // "Отмена" leaves the session as it was.
    data::TWindowsListFm* list = data::WindowsListFm();
    if (list && !list->ConfirmCloseAll())
        return false;
    if (data::TDataMd::Instance() && data::IsDatabaseConnected(0)) {
        try {
            // In an unattended run this is part of the run's logout: when it
            // fails, so does the run.
            if (RunStoredScript(QStringLiteral("MX_BEFOREDISCONNECT"), false) == TScriptRunOutcome::Failed &&
                IsUnattendedRun())
                CommandLineExitStatus() = 1;
        } catch (const std::exception& e) {
            data::ShowErrorWithException(QStringLiteral("Error in script MX_BEFOREDISCONNECT:"), e);
            if (IsUnattendedRun())
                CommandLineExitStatus() = 1;
        }
    }
    if (TracerExists() && TracerLink().Unload)
        TracerLink().Unload();
    if (list)
        list->CloseAll();
    TMenuCheckFm::FreeInstance();
    if (reports::TRepDataMd* reports = reports::TRepDataMd::Instance()) {
        reports->FreeAllPreviews();
        reports->PreviewCounter = 0;
    }

    std::exception_ptr pending;
    if (data::TDataMd::Instance()) {
        // What the scripts left uncommitted goes now, and is told; an
        // unattended run that lost changes so does not end as a success.
        if (host::RollBackBeforeLogout() && IsUnattendedRun())
            CommandLineExitStatus() = 1;
        try {
            if (data::IsDatabaseConnected(0))
                data::DisconnectDatabase(0);
        } catch (...) {
            pending = std::current_exception();
        }
        try {
            data::FreeConnection(0);
        } catch (...) {
            if (!pending)
                pending = std::current_exception();
        }
    }
    data::SetAccessLevel(-1);
    setWindowTitle(data::LanguageSettings().Title);
    ShowConnectActions(false);
    ShowTrees(false, true);
    StatusBar1->clearMessage(); // nothing of the last user's trees stays
    if (data::TDataMd* module = data::TDataMd::Instance()) {
        // Files the scripts left open are closed now: what they could not
        // take is told, not dropped unseen.
        // An unattended run that lost data so does not end as a success.
        const QStringList lost = module->FreeAllObjects();
        if (!lost.isEmpty()) {
            data::ShowError(lost.join(QLatin1Char('\n')));
            CommandLineExitStatus() = 1;
        }
    }
    if (TImageLoadedDm* pictures = ImageLoadedDm())
        pictures->ClearMenuPictures();
    if (pending)
        std::rethrow_exception(pending);
    return true;
}

} // namespace tamsel::workbench
