// Measures the till hub under a flood of connections that never announce
// themselves (from many addresses, as from a network's other computers):
// how many it keeps open, how long a till then waits for its echo, how long
// the silent ones stay, and the program's memory before, at the peak and
// after they ended.
//
// Usage: bench_hub_connections [connections]   (default 5000; the open-file
//   limit is raised to its hard limit)
#include "common/Protocol.h"
#include "server/ClientHub.h"
#include "server/MariaDbService.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void pump(int ms) { kvs::MariaDbService::waitUntil([] { return false; }, ms, 10); }

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int wanted = argc > 1 ? std::atoi(argv[1]) : 5000;
    rlimit lim{};
    getrlimit(RLIMIT_NOFILE, &lim);
    lim.rlim_cur = lim.rlim_max;
    setrlimit(RLIMIT_NOFILE, &lim);

    kvs::ClientHub hub;
    if (!hub.listen(0)) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    const quint16 port = hub.serverPort();
    pump(200);
    const long before = rssKb();

    // The flood: plain sockets, so that the memory measured is the hub's.
    std::vector<int> flood;
    long peak = before;
    int peakOpen = 0;
    for (int i = 0; i < wanted; ++i) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (fd < 0)
            break;
        sockaddr_in from{};
        from.sin_family = AF_INET;
        from.sin_addr.s_addr = htonl((127u << 24) | (quint32(2 + i / 250) << 8) | quint32(1 + i % 250));
        ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to);
        flood.push_back(fd);
        if (i % 50 == 49) {
            QCoreApplication::processEvents();
            peakOpen = std::max(peakOpen, hub.connectionCount());
        }
    }
    pump(300);
    peak = std::max(peak, rssKb());
    peakOpen = std::max(peakOpen, hub.connectionCount());

    // A till while the flood goes on.
    QTcpSocket till;
    QElapsedTimer clock;
    clock.start();
    till.connectToHost(QStringLiteral("127.0.0.1"), port);
    const QByteArray req = kv::protocol::encode(
        kv::protocol::connectRequest(QStringLiteral("收银台"), QStringLiteral("SHOP"), QStringLiteral("0")));
    QByteArray echo;
    bool sent = false;
    kvs::MariaDbService::waitUntil(
        [&] {
            if (!sent && till.state() == QAbstractSocket::ConnectedState) {
                till.write(req);
                sent = true;
            }
            echo += till.readAll();
            return echo.size() >= req.size() || till.state() == QAbstractSocket::UnconnectedState;
        },
        10000, 5);
    const qint64 echoMs = clock.elapsed();
    peak = std::max(peak, rssKb());

    // The silent ones are closed by the hub.
    clock.restart();
    kvs::MariaDbService::waitUntil([&] { return hub.connectionCount() <= 1; }, 20000, 20);
    const qint64 silentMs = clock.elapsed();
    const int left = hub.connectionCount();
    for (int fd : flood)
        ::close(fd);
    pump(500);
    const long after = rssKb();

    std::printf("flood connections opened:   %zu\n", flood.size());
    std::printf("open at the hub, at most:    %d\n", peakOpen);
    std::printf("till's echo:                 %s after %lld ms\n", echo == req ? "received" : "NOT received",
                static_cast<long long>(echoMs));
    std::printf("silent ones closed after:    %lld ms (%d left, the till)\n", static_cast<long long>(silentMs), left);
    std::printf("memory: before %ld kB, peak %ld kB, after %ld kB\n", before, peak, after);
    return echo == req ? 0 : 1;
}
