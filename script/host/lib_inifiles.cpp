#include "script/host/lib_inifiles.h"

#include "data/datamd.h"
#include "data/ids.h"
#include "data/memstream.h"
#include "data/scopedsql.h"
#include "data/sqlmacro.h"
#include "data/sqlobject.h"
#include "data/sqlobjectexec.h"
#include "data/sqlobjectfields.h"
#include "data/strutils.h"
#include "script/engine/rtl_datetime.h"
#include "script/host/hoststate.h"
#include "script/host/inidates.h"
#include "script/host/lib_stringlist.h"

#include <memory>

namespace tamsel::host {

namespace rtl = engine::rtl;

namespace {

// ---------------------------------------------------------------------------
// Stored ini texts (MX_INI) of a database ini.

// A SQL object of the native kind of connection 0 (freed when the scope
// ends, whatever happens) with a statement on the stored text of one ini
// file: the macro #NAMEUP stands for the file's registry name.
class TIniSQL : public data::TScopedSQL {
public:
    TIniSQL(const QString& text, const QString& fileName) {
        data::SetSQLText(Handle(), text, false);
        if (text.contains(QLatin1String("#NAMEUP")))
            data::SetMacroStr(Handle(), QStringLiteral("NAMEUP"), data::RegistryName(fileName));
    }

    // Opens the query; true when its current row has a non-null ID.
    bool openHasId() {
        data::SQLOpen(Handle());
        return !data::SQLObjectOf(Handle()).DataSet.isEmpty() &&
               !data::GetFieldAs(Handle(), QStringLiteral("ID"), data::vAsVariant).isNull();
    }
};

// The ini's content as the stored text: its lines joined with line ends.
// It is bound as a text blob, not as bytes: a byte blob keeps one byte per
// character, which loses every letter beyond Latin-1, and PostgreSQL would
// store its escaped byte form in the text column INIDATA.
QString StoredText(const TIniObject& o) { return o.Ini.lines().join(QStringLiteral("\r\n")); }

bool StoredTextExists(const TIniObject& o) {
    TIniSQL sql(QStringLiteral("select id from MX_INI where nameup=#NAMEUP"), o.FileName);
    return sql.openHasId();
}

// Replaces the ini's content with the stored text of its name, if there is one.
void LoadStoredText(TIniObject& o) {
    TIniSQL sql(QStringLiteral("select id,inidata from MX_INI where NAMEUP=#NAMEUP"), o.FileName);
    if (sql.openHasId())
        o.Ini.setText(data::VToStr(data::GetFieldAs(sql.Handle(), QStringLiteral("INIDATA"), data::vAsVariant)));
}

void UpdateStoredText(const TIniObject& o) {
    TIniSQL sql(QStringLiteral("update MX_INI set INIDATA=:INIDATA where NAMEUP=#NAMEUP"), o.FileName);
    data::SetParamAs(sql.Handle(), QStringLiteral("INIDATA"), StoredText(o), data::vAsMemo);
    data::SQLExecute(sql.Handle());
}

void InsertStoredText(const TIniObject& o) {
    const int id = data::GetIdField(QStringLiteral("MX_INIID"), 0, QStringLiteral("ID"));
    TIniSQL sql(QStringLiteral("insert into MX_INI (ID,NAME,IDPARENT,ISFOLDER,NAMEUP,INIDATA) values "
                               "(:ID,:NAME,:IDPARENT,:ISFOLDER,:NAMEUP,:INIDATA)"),
                o.FileName);
    const int h = sql.Handle();
    data::SetParamAs(h, QStringLiteral("INIDATA"), StoredText(o), data::vAsMemo);
    data::SetParamAs(h, QStringLiteral("ID"), id, data::vAsInteger);
    data::SetParamAs(h, QStringLiteral("NAME"), o.FileName, data::vAsString);
    data::SetParamAs(h, QStringLiteral("NAMEUP"), data::RegistryName(o.FileName), data::vAsString);
    data::SetParamAs(h, QStringLiteral("IDPARENT"), 0, data::vAsInteger);
    data::SetParamAs(h, QStringLiteral("ISFOLDER"), 0, data::vAsInteger);
    data::SQLExecute(h);
}

void DeleteStoredText(const TIniObject& o) {
    TIniSQL sql(QStringLiteral("delete from MX_INI where NAMEUP=#NAMEUP"), o.FileName);
    data::SQLExecute(sql.Handle());
}

// ---------------------------------------------------------------------------
// Dates and times in ini values (inidates.h). Reads also accept the script's
// own date and time texts (StrToDate, StrToTime, StrToDateTime).

enum class TDateKind { Date, Time, DateTime };

double ReadDateValue(const TIniObject& o, const QString& section, const QString& key, double def, TDateKind kind) {
    const QString text = o.Ini.readString(section, key).trimmed();
    if (text.isEmpty())
        return def;
    double v = 0;
    switch (kind) {
    case TDateKind::Date:
        if (ParseIniDate(text, v))
            return v;
        return rtl::strToDate(text).valueOr(def);
    case TDateKind::Time:
        if (ParseIniTime(text, v))
            return v;
        return rtl::strToTime(text).valueOr(def);
    case TDateKind::DateTime:
        if (ParseIniDateTime(text, v) || ParseIniTime(text, v))
            return v;
        return rtl::strToDateTime(text).valueOr(def);
    }
    return def;
}

void WriteDateValue(TIniObject& o, const QString& section, const QString& key, double value, TDateKind kind) {
    QString text;
    switch (kind) {
    case TDateKind::Date: text = IniDateText(value); break;
    case TDateKind::Time: text = IniTimeText(value); break;
    case TDateKind::DateTime: text = IniDateTimeText(value); break;
    }
    o.Ini.writeString(section, key, text);
}

// ---------------------------------------------------------------------------

void FillList(rtl::StringListCore& list, const QStringList& lines) {
    list.clear();
    for (const QString& line : lines)
        list.add(line);
}

TIniObject* IniObjectAt(int handle) {
    data::TDataMd& md = data::DataMd();
    if (!md.IniObjects.isLive(handle))
        return nullptr;
    return dynamic_cast<TIniObject*>(md.IniObjects[handle].Object.get());
}

void ClearEntry(data::TObjectEntry& e) {
    e.Name.clear();
    e.Object.reset();
}

// Brings the account up to what the ini holds after content was read into
// it; content that passes the budget is dropped again (std::bad_alloc).
void ChargeLoaded(TIniObject& o) {
    try {
        o.Held.Set(o.Ini.memoryUse());
    } catch (const std::bad_alloc&) {
        o.Ini.clear();
        o.Held.Note(o.Ini.memoryUse());
        throw;
    }
}

// Reads content into the ini (load: a file read, a stored text, lines) and
// charges it. Content the budget could not hold besides what the run holds
// else is refused before it is read (IniFile::setAdmit): a file larger
// than the budget is never read into memory. A refusal leaves the ini empty
// and is "out of memory" (std::bad_alloc).
template <class Load> void LoadWithinBudget(TIniObject& o, Load load) {
    o.Ini.setAdmit([&o](qint64 bytes) {
        if (engine::memory::WouldExceed(bytes - o.Held.Bytes()))
            engine::memory::ThrowOutOfMemory();
    });
    try {
        load();
    } catch (...) {
        o.Ini.setAdmit({});
        o.Held.Note(o.Ini.memoryUse());
        throw;
    }
    o.Ini.setAdmit({});
    ChargeLoaded(o);
}

// The ini's file exists but could not be read (IniFile::reload): the error
// names the file and the reason.
QString ReadFailure(const TIniObject& o) {
    return QStringLiteral("Не удалось прочитать файл %1: %2").arg(o.FileName, o.Ini.errorString());
}

// Refuses a write that could take the account past the budget: what the
// ini says a line of that many characters may add to it.
void ReserveForWrite(const TIniObject& o, const QString& section, qsizetype characters) {
    if (engine::memory::WouldExceed(o.Ini.writeGrowth(section, characters)))
        engine::memory::ThrowOutOfMemory();
}

} // namespace

int IniFindByName(const QString& name) { return data::DataMd().IniObjects.find(name); }

int IniCreate(const QString& name, const QString& fileName, bool isDBIni, bool isDelOnEndRun) {
    return CreateNamedObject(data::DataMd().IniObjects, data::rkIniObjects, name, [&] {
        auto o = std::make_unique<TIniObject>();
        o->FileName = fileName.trimmed();
        o->IsDelOnEndRun = isDelOnEndRun ? 1 : 0;
        o->IsDBIni = isDBIni ? 1 : 0;
        LoadWithinBudget(*o, [&] {
            if (isDBIni) {
                LoadStoredText(*o);
            } else {
                o->Ini.setFileName(o->FileName);
                // No object over a file that cannot be read: the script's
                // handle could only save an empty ini over it. The handle is
                // -1, as for every refusal; GetErText and the message window
                // tell why.
                if (!o->Ini.reload()) {
                    const QString message = ReadFailure(*o);
                    LastErrorText = message;
                    WriteLog(message);
                    throw data::EDataError(message);
                }
            }
        });
        o->Ini.setCaseSensitive(false);
        return o;
    });
}

bool IniFree(int handle) {
    data::TDataMd& md = data::DataMd();
    if (md.IniObjects.isLive(handle))
        ClearEntry(md.IniObjects[handle]);
    return true;
}

TIniObject& IniOf(int handle) {
    TIniObject* o = IniObjectAt(handle);
    if (!o)
        data::RaiseInvalidHandle(handle);
    return *o;
}

void IniUpdateFile(int handle) {
    TIniObject& o = IniOf(handle);
    if (o.IsDBIni) {
        if (StoredTextExists(o))
            UpdateStoredText(o);
        else
            InsertStoredText(o);
        return;
    }
    if (!o.Ini.save())
        throw data::EDataError(QStringLiteral("Не удалось записать файл %1: %2").arg(o.FileName, o.Ini.errorString()));
}

bool IniDBDelete(int handle) {
    TIniObject& o = IniOf(handle);
    if (!StoredTextExists(o))
        return false;
    DeleteStoredText(o);
    return true;
}

namespace {

// Runs the INIFILES routine named n (upper case) on the object.
void RunIniCall(const QString& n, TIniObject& o, TVarList* params, TScriptVariant* result);

constexpr const char* kIniFilesDeclarations[] = {
    "function  IniFindByName(Name:string):integer",
    "function  IniIsNameUnique(Name:string):boolean",
    "function  IniCreate(Name:string;FileName:string;isDBIni:boolean;isDelOnEndRun:boolean):integer",
    "function  IniFree(MxFile:integer):boolean",
    "procedure IniRename(index:integer; NewFileName: String; Reload: Boolean)",
    "function  IniGetFileName(index:integer):string",
    "procedure IniSetCaseSensitive(index:integer;Value:boolean)",
    "function  IniGetCaseSensitive(index:integer):boolean",
    "procedure  IniClear(index:Integer)",
    "procedure  IniDeleteKey(index:integer;Section, Ident: String)",
    "procedure  IniEraseSection(index:integer;Section: String)",
    "procedure  IniGetStrings(index:integer;SListIndex:integer)",
    "procedure  IniSetStrings(index:integer; SListIndex: integer)",
    "procedure  IniReadSection(index:integer;Section: string;SListIndex:integer)",
    "procedure  IniReadSections(index:integer; SListIndex:integer)",
    "procedure  IniReadSectionValues(index:integer;Section: String;SListIndex:integer)",
    "function   IniReadString(index:integer;Section,Ident,Default:String): string",
    "procedure  IniWriteString(index:integer;Section, Ident, Value: String)",
    "function   IniSectionExists(index:integer;Section: String): Boolean",
    "function  IniReadBinaryStream(index:integer;Section,Name:string;StreamIndex:integer):integer",
    "procedure  IniWriteBinaryStream(index:integer; Section,Name: string; StreamIndex:integer)",
    "function  IniReadBool(index:integer;Section, Ident: String; Default: Boolean): Boolean ",
    "procedure  IniWriteBool(index:integer;Section, Ident: String; Value: Boolean) ",
    "function  IniReadDate(index:integer;Section, Ident: String; Default: TDateTime): TDateTime",
    "procedure  IniWriteDate(index:integer;Section, Ident: String; Value: TDateTime)",
    "function  IniReadDateTime(index:integer;Section, Ident: String; Default: TDateTime): TDateTime",
    "procedure  IniWriteDateTime(index:integer;Section, Ident: String; Value: TDateTime)",
    "function  IniReadTime(index:integer;Section, Ident: String; Default: TDateTime): TDateTime",
    "procedure  IniWriteTime(index:integer;Section, Ident: String; Value: TDateTime)",
    "function  IniReadFloat (index:integer;Section, Ident: String; Default: Double): Double",
    "procedure  IniWriteFloat(index:integer;Section, Ident: String; Value: Double)",
    "function  IniReadInteger(index:integer;Section, Ident: String; Default: Integer): Integer",
    "procedure  IniWriteInteger(index:integer;Section, Ident: String; Value: integer)",
    "procedure  IniUpdateFile(index:integer)",
    "function  IniDBDelete(index:integer):boolean",
};

} // namespace

void RegisterIniFilesUnit(TScriptEngine* engine) {
    for (const char* d : kIniFilesDeclarations)
        engine->RegisterNativeFunction(DispatchIniFiles, NativeDeclaration(d), nullptr);
}

quint16 DispatchIniFiles(TScriptEngine* engine, void*, TProcedure* proc, TVarList* params, TScriptVariant* result) {
    return GuardedCall(engine, true, [&]() -> quint16 {
        const QString n = CalledName(proc);
        auto s = [&](int i) { return ArgStr(params, i); };
        if (n == QLatin1String("INIFINDBYNAME")) {
            SetResultInt(result, IniFindByName(s(0)));
            return 0;
        }
        if (n == QLatin1String("INIISNAMEUNIQUE")) {
            SetResultBool(result, IniFindByName(s(0)) == -1);
            return 0;
        }
        if (n == QLatin1String("INICREATE")) {
            SetResultInt(result, IniCreate(s(0), s(1), ArgBool(params, 2), ArgBool(params, 3)));
            return 0;
        }
        if (n == QLatin1String("INIFREE")) {
            SetResultBool(result, IniFree(ArgInt(params, 0)));
            return 0;
        }
        TIniObject& o = IniOf(ArgInt(params, 0));
        if (n == QLatin1String("INIWRITESTRING"))
            ReserveForWrite(o, s(1), s(2).size() + 1 + s(3).size());
        else if (n == QLatin1String("INIWRITEBINARYSTREAM"))
            ReserveForWrite(o, s(1), s(2).size() + 1 + 2 * data::StreamOf(ArgInt(params, 3)).size());
        else if (n.startsWith(QLatin1String("INIWRITE")))
            ReserveForWrite(o, s(1), s(2).size() + 1 + 32);
        // What the ini holds afterwards is charged, also when the call fails.
        if (n == QLatin1String("INIRENAME") || n == QLatin1String("INISETSTRINGS")) {
            LoadWithinBudget(o, [&] { RunIniCall(n, o, params, result); });
            return 0;
        }
        try {
            RunIniCall(n, o, params, result);
        } catch (...) {
            o.Held.Note(o.Ini.memoryUse());
            throw;
        }
        o.Held.Note(o.Ini.memoryUse());
        return 0;
    });
}

namespace {

void RunIniCall(const QString& n, TIniObject& o, TVarList* params, TScriptVariant* result) {
    ini::IniFile& ini = o.Ini;
    auto s = [&](int i) { return ArgStr(params, i); };
    auto list = [&](int i) -> rtl::StringListCore& { return SListOf(ArgInt(params, i)); };
    if (n == QLatin1String("INIRENAME")) {
        o.FileName = s(1).trimmed();
        const bool reload = ArgBool(params, 2);
        if (o.IsDBIni) {
            if (reload)
                LoadStoredText(o);
        } else {
            ini.setFileName(o.FileName);
            if (reload && !ini.reload())
                throw data::EDataError(ReadFailure(o));
        }
    } else if (n == QLatin1String("INIGETFILENAME")) SetResultStr(result, o.FileName);
    else if (n == QLatin1String("INISETCASESENSITIVE")) ini.setCaseSensitive(ArgBool(params, 1));
    else if (n == QLatin1String("INIGETCASESENSITIVE")) SetResultBool(result, ini.caseSensitive());
    else if (n == QLatin1String("INICLEAR")) ini.clear();
    else if (n == QLatin1String("INIDELETEKEY")) ini.deleteKey(s(1), s(2));
    else if (n == QLatin1String("INIERASESECTION")) ini.eraseSection(s(1));
    else if (n == QLatin1String("INIGETSTRINGS")) FillList(list(1), ini.lines());
    else if (n == QLatin1String("INISETSTRINGS")) ini.setLines(list(1).lines());
    else if (n == QLatin1String("INIREADSECTION")) FillList(list(2), ini.keys(s(1)));
    else if (n == QLatin1String("INIREADSECTIONS")) FillList(list(1), ini.sections());
    else if (n == QLatin1String("INIREADSECTIONVALUES")) FillList(list(2), ini.sectionValues(s(1)));
    else if (n == QLatin1String("INIREADSTRING")) SetResultStr(result, ini.readString(s(1), s(2), s(3)));
    else if (n == QLatin1String("INIWRITESTRING")) ini.writeString(s(1), s(2), s(3));
    else if (n == QLatin1String("INISECTIONEXISTS")) SetResultBool(result, ini.sectionExists(s(1)));
    else if (n == QLatin1String("INIREADBINARYSTREAM")) {
        data::TMemoryStream& stream = data::StreamOf(ArgInt(params, 3));
        const QByteArray bytes = ini.readBinary(s(1), s(2));
        stream.write(bytes);
        SetResultInt(result, qint32(bytes.size()));
    } else if (n == QLatin1String("INIWRITEBINARYSTREAM")) {
        data::TMemoryStream& stream = data::StreamOf(ArgInt(params, 3));
        const qint64 from = std::min(stream.position(), stream.size());
        ini.writeBinary(s(1), s(2), stream.data().mid(from));
        stream.setPosition(stream.size());
    } else if (n == QLatin1String("INIREADBOOL")) SetResultBool(result, ini.readBool(s(1), s(2), ArgBool(params, 3)));
    else if (n == QLatin1String("INIWRITEBOOL")) ini.writeBool(s(1), s(2), ArgBool(params, 3));
    else if (n == QLatin1String("INIREADDATE"))
        SetResultReal(result, ReadDateValue(o, s(1), s(2), ArgReal(params, 3), TDateKind::Date));
    else if (n == QLatin1String("INIWRITEDATE")) WriteDateValue(o, s(1), s(2), ArgReal(params, 3), TDateKind::Date);
    else if (n == QLatin1String("INIREADDATETIME"))
        SetResultReal(result, ReadDateValue(o, s(1), s(2), ArgReal(params, 3), TDateKind::DateTime));
    else if (n == QLatin1String("INIWRITEDATETIME"))
        WriteDateValue(o, s(1), s(2), ArgReal(params, 3), TDateKind::DateTime);
    else if (n == QLatin1String("INIREADTIME"))
        SetResultReal(result, ReadDateValue(o, s(1), s(2), ArgReal(params, 3), TDateKind::Time));
    else if (n == QLatin1String("INIWRITETIME")) WriteDateValue(o, s(1), s(2), ArgReal(params, 3), TDateKind::Time);
    else if (n == QLatin1String("INIREADFLOAT")) SetResultReal(result, ini.readFloat(s(1), s(2), ArgReal(params, 3)));
    else if (n == QLatin1String("INIWRITEFLOAT")) ini.writeFloat(s(1), s(2), ArgReal(params, 3));
    else if (n == QLatin1String("INIREADINTEGER"))
        SetResultInt(result, ini.readInteger(s(1), s(2), ArgInt(params, 3)));
    else if (n == QLatin1String("INIWRITEINTEGER")) ini.writeInteger(s(1), s(2), ArgInt(params, 3));
    else if (n == QLatin1String("INIUPDATEFILE")) IniUpdateFile(ArgInt(params, 0));
    else if (n == QLatin1String("INIDBDELETE")) SetResultBool(result, IniDBDelete(ArgInt(params, 0)));
}

} // namespace

} // namespace tamsel::host
