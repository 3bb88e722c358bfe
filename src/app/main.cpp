/*
 * Names the Qt application and returns RunApplication's result as the exit code.
 */
#include "app/ui/Application.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("Pantrell");
    return RunApplication(app);
}
