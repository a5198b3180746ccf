// Floor of a command-line reply: a Qt Core program printing one JSON line (started by bench_startup).
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QJsonObject reply;
    reply.insert(QStringLiteral("ok"), true);
    reply.insert(QStringLiteral("printers"), QJsonObject());
    std::fputs(QJsonDocument(reply).toJson(QJsonDocument::Compact).append('\n').constData(), stdout);
    return 0;
}
