// Tamsel plug-in packages: the interface between the program and the shared
// libraries that add object classes for scripts.
//
// A package is a Qt plug-in (a shared library built with Qt 6 and the same
// compiler as the program) whose root object implements TMxPluginPackage:
// a factory of classes, each known by its plug-in name. Scripts load the
// package by its file name from the program's plug-in folder, create
// objects by a class's plug-in name, and then talk to each object only by
// name, all values as text: read a property, set a property, run a method.
// An object can ask the script to run a procedure by naming one of its own
// properties: the script sets that property to the procedure's name first.
//
// A minimal package:
//
//     class TMyPackage : public QObject, public tamsel::plugin::TMxPluginPackage {
//         Q_OBJECT
//         Q_PLUGIN_METADATA(IID TAMSEL_PLUGIN_PACKAGE_IID)
//         Q_INTERFACES(tamsel::plugin::TMxPluginPackage)
//     public:
//         QStringList PluginClassNames() const override { return {"MYCLASS"}; }
//         tamsel::plugin::TMxPluginObject* CreatePluginObject(const QString& name) override {
//             return name == "MYCLASS" ? new TMyObject : nullptr;
//         }
//     };
//
// Rules the program relies on:
// - Plug-in names are compared trimmed and upper-cased.
// - The program owns every object it creates and deletes it (through the
//   virtual destructor) before it unloads the package.
// - GetProp, SetProp and RunMethod may throw an exception derived from
//   std::exception; its what() text (UTF-8) reaches the script as its
//   run-time error. What an unknown name does is the package's choice.
// - Everything runs on the program's user-interface thread.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtPlugin>
#include <functional>
#include <utility>

namespace tamsel::plugin {

class TMxPluginObject {
public:
    virtual ~TMxPluginObject() = default;

    // A property's value as text.
    virtual QString GetProp(const QString& name) = 0;
    // Sets a property from text.
    virtual void SetProp(const QString& name, const QString& value) = 0;
    // Runs a method; the answer reaches the script as a Boolean.
    virtual bool RunMethod(const QString& name) = 0;

    // The name the program gives the object ("ObjPlugin" + its slot).
    const QString& Name() const { return name_; }
    void SetName(const QString& name) { name_ = name; }

    // Set by the program on every object it creates.
    using TCallScript = std::function<void(TMxPluginObject* sender, const QString& propName)>;
    void SetOnCallScript(TCallScript handler) { onCallScript_ = std::move(handler); }

protected:
    // Has the program run the script procedure whose name the property
    // propName holds (nothing when that property is empty); returns when the
    // procedure has ended. An object the print-form bridge made (a
    // print-form engine, reports/prepdm.h) passes a request text instead,
    // which the bridge answers through the object's properties.
    void CallScript(const QString& propName) {
        if (onCallScript_)
            onCallScript_(this, propName);
    }

private:
    QString name_;
    TCallScript onCallScript_;
};

class TMxPluginPackage {
public:
    virtual ~TMxPluginPackage() = default;
    // The plug-in names of the package's classes.
    virtual QStringList PluginClassNames() const = 0;
    // A new object of the class with that plug-in name (as listed); nullptr
    // for a name the package does not know.
    virtual TMxPluginObject* CreatePluginObject(const QString& pluginName) = 0;
};

} // namespace tamsel::plugin

#define TAMSEL_PLUGIN_PACKAGE_IID "org.tamsel.PluginPackage/1"
Q_DECLARE_INTERFACE(tamsel::plugin::TMxPluginPackage, TAMSEL_PLUGIN_PACKAGE_IID)
