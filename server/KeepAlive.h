#pragma once
// How soon a till that vanished without a word (power or cable lost) is
// noticed, on the hub's sockets and on the database's: the first probe
// after `idleS` seconds without traffic, then one every `intervalS`; the
// connection ends after `probes` unanswered ones. A live till's system
// answers the probes, so only dead connections end.
namespace kvs {

struct TcpKeepAlive {
    int idleS = 30;
    int intervalS = 10;
    int probes = 5;
    // Seconds from the last traffic until a dead connection ends.
    int deadAfterS() const { return idleS + intervalS * probes; }
};

} // namespace kvs
