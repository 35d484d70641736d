// tamsel: the workbench program.
//
//   tamsel [<database code> <user> <password> <script> <close after run>]
#include "workbench/programblock.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    int status = 0;
    {
        tamsel::workbench::TProgramBlock block(QCoreApplication::arguments());
        block.CreateModules();
        status = block.Run();
    }
    return status;
}
