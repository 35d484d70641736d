// The sample plug-in package: one class, COUNTER.
//
// Properties: VALUE (the count), STEP (added by INC, 1 at first), LIMIT (0:
// none), ONCHANGE and ONLIMIT (names of script procedures). Methods: INC
// adds STEP, then has the script run ONCHANGE's procedure, and ONLIMIT's
// once VALUE has reached LIMIT; RESET sets VALUE to 0. Setting a number
// property to a text that is not a number, or a property the class does not
// have, throws; an unknown method answers false.
#include "plugins/tamselplugin.h"

#include <stdexcept>

namespace {

using tamsel::plugin::TMxPluginObject;

class TCounter : public TMxPluginObject {
public:
    QString GetProp(const QString& name) override {
        const QString n = name.trimmed().toUpper();
        if (n == QLatin1String("VALUE")) return QString::number(value_);
        if (n == QLatin1String("STEP")) return QString::number(step_);
        if (n == QLatin1String("LIMIT")) return QString::number(limit_);
        if (n == QLatin1String("ONCHANGE")) return onChange_;
        if (n == QLatin1String("ONLIMIT")) return onLimit_;
        return {};
    }

    void SetProp(const QString& name, const QString& value) override {
        const QString n = name.trimmed().toUpper();
        if (n == QLatin1String("VALUE")) value_ = Number(value);
        else if (n == QLatin1String("STEP")) step_ = Number(value);
        else if (n == QLatin1String("LIMIT")) limit_ = Number(value);
        else if (n == QLatin1String("ONCHANGE")) onChange_ = value;
        else if (n == QLatin1String("ONLIMIT")) onLimit_ = value;
        else throw std::runtime_error(("COUNTER has no property " + n).toStdString());
    }

    bool RunMethod(const QString& name) override {
        const QString n = name.trimmed().toUpper();
        if (n == QLatin1String("INC")) {
            value_ += step_;
            CallScript(QStringLiteral("ONCHANGE"));
            if (limit_ > 0 && value_ >= limit_)
                CallScript(QStringLiteral("ONLIMIT"));
            return true;
        }
        if (n == QLatin1String("RESET")) {
            value_ = 0;
            return true;
        }
        return false;
    }

private:
    static qint64 Number(const QString& text) {
        bool ok = false;
        const qint64 n = text.trimmed().toLongLong(&ok);
        if (!ok)
            throw std::invalid_argument(("COUNTER: not a number: " + text).toStdString());
        return n;
    }

    qint64 value_ = 0;
    qint64 step_ = 1;
    qint64 limit_ = 0;
    QString onChange_;
    QString onLimit_;
};

class TSamplePackage : public QObject, public tamsel::plugin::TMxPluginPackage {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TAMSEL_PLUGIN_PACKAGE_IID)
    Q_INTERFACES(tamsel::plugin::TMxPluginPackage)

public:
    QStringList PluginClassNames() const override { return {QStringLiteral("COUNTER")}; }

    TMxPluginObject* CreatePluginObject(const QString& pluginName) override {
        if (pluginName.trimmed().toUpper() == QLatin1String("COUNTER"))
            return new TCounter;
        return nullptr;
    }
};

} // namespace

#include "samplepackage.moc"
