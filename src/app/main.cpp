#include "frm_mirelith.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Mirelith"));
    mirelith::app::FrmMirelith window;
    window.show();
    return QApplication::exec();
}
