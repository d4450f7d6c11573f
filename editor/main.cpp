#include "frmmain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Message boxes without a title of their own (the favourites dialog's) carry this name.
    QCoreApplication::setApplicationName("AutoCart Editor");
    frmMain window;
    window.Form_Load(EditorCommandLine(QCoreApplication::arguments()));
    window.show();
    return app.exec();
}
