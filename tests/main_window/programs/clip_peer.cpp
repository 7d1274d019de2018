// A running instance's clipboard exchange for the clipboard tests, on a real X server. It reports
// "type N" at start and whenever the clipboard's data type changes, and takes commands line by line
// on its input: "save N <json>" (answers "saved"), "load N" (answers "load <json>" or "load none").
// It ends when its input closes.

#include "main_window/uClpbrdExchange.h"

#include <QGuiApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <iostream>
#include <string>
#include <unistd.h>

namespace {

void Say(const std::string& ALine)
{
    std::cout << ALine << std::endl;
}

void Command(TClpbrdExchange& AExchange, const std::string& ALine)
{
    const auto space = ALine.find(' ');
    const std::string verb = ALine.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : ALine.substr(space + 1);
    const int type = std::atoi(rest.c_str());
    if (verb == "save") {
        const auto json = rest.find(' ');
        const std::optional<TJSONValue> value = JsonParse(QByteArray::fromStdString(rest.substr(json + 1)));
        AExchange.SaveClpbrdData(static_cast<TClpbrdDataType>(type), value.value_or(TJSONValue()));
        Say("saved");
    } else if (verb == "load") {
        const std::optional<TJSONValue> value = AExchange.LoadClpbrdData(static_cast<TClpbrdDataType>(type));
        Say("load " + (value ? JsonToText(*value).toStdString() : std::string("none")));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    TClpbrdExchange exchange;
    Say("type " + std::to_string(int(exchange.DataType())));
    QObject::connect(&exchange, &TClpbrdExchange::DataTypeChanged, &app,
                     [&] { Say("type " + std::to_string(int(exchange.DataType()))); });
    std::string pending;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
            return;
        }
        pending.append(buffer, size_t(n));
        for (auto nl = pending.find('\n'); nl != std::string::npos; nl = pending.find('\n')) {
            Command(exchange, pending.substr(0, nl));
            pending.erase(0, nl + 1);
        }
    });
    return app.exec();
}
