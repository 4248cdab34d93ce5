/*
 * Connection contexts over TCP and Unix sockets: connect with one deadline,
 * timeouts, keep-alive, reconnect in place, the output buffer, the request
 * formatter and the blocking reply loop with push dispatch.
 */
#include "resp3/resp3.h"
#include "runtime/clock.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

void redisNetClose(redisContext *c)
{
    // The check matters because a context is created with fd -1 and redisFree closes through this
    // slot even when no connect succeeded; resetting fd to -1 makes a second close do nothing.
    if (c->fd >= 0)
        close(c->fd);
    c->fd = -1;
}

// Slot order follows redisContextFuncs: close, free_privctx, read, write. A plain socket has no
// private context, so free_privctx stays null; redisReconnect and redisFree only call it when
// privctx is set.
redisContextFuncs redisContextDefaultFuncs = {redisNetClose, nullptr, redisNetRead, redisNetWrite};

void redisSetError(redisContext *c, int type, const char *text)
{
    char buf[128];
    // A NULL text takes the message for saved_errno, not the global errno, so a later system call
    // cannot change the text.
    if (!text) {
        /* GNU strerror_r: returns the text, not necessarily in buf. */
        text = strerror_r(c->saved_errno, buf, sizeof buf);
    }
    c->err = type;
    // Formatting through "%s" keeps any '%' in the text literal, and snprintf cuts the text to 127
    // bytes plus the NUL.
    snprintf(c->errstr, sizeof c->errstr, "%s", text);
}

namespace {

/* Records errno of a failed call and sets REDIS_ERR_IO with its text. */
void ioError(redisContext *c, int error)
{
    c->saved_errno = error;
    redisSetError(c, REDIS_ERR_IO, nullptr);
}

void copyReaderError(redisContext *c) { redisSetError(c, c->reader->err, c->reader->errstr); }

// A null pointer and {0, 0} both count as "no timeout", which is why storeTimeout and deadlineOf
// treat them the same.
bool isZero(const timeval *tv) { return !tv || (tv->tv_sec == 0 && tv->tv_usec == 0); }

/* Every request of the buffer went out, or none ever will. */
void emptyOutput(redisOutputBuffer *o)
{
    // Both requests and partial are reset here, so redisDiscardOutput's count of unsent requests
    // only ever covers the current run of the buffer.
    o->pos = o->len = 0;
    o->requests = 0;
    o->partial = false;
}

/* One request answered; an answer nobody asked for settles nothing. */
void settle(redisContext *c)
{
    // The check keeps owed from wrapping below zero when a reply arrives that no request here
    // asked for.
    if (c->owed)
        c->owed--;
}

/* Replaces a stored timeout by a copy of `tv` (none when NULL or {0, 0}). */
bool storeTimeout(timeval **slot, const timeval *tv)
{
    if (isZero(tv)) {
        // Clearing frees the stored copy and leaves the slot null. An existing slot is overwritten
        // in place, so only the first store can fail, from malloc.
        free(*slot);
        *slot = nullptr;
        return true;
    }
    if (!*slot) {
        *slot = static_cast<timeval *>(malloc(sizeof(timeval)));
        if (!*slot)
            return false;
    }
    **slot = *tv;
    return true;
}

/* -1 for "no deadline". */
int64_t deadlineOf(const timeval *timeout)
{
    if (isZero(timeout))
        return -1;
    // Microseconds are rounded up so a short timeout never becomes a zero wait. Example: {1, 500}
    // gives 1000 + (500 + 999) / 1000 = 1001 ms after now.
    int64_t ms = int64_t(timeout->tv_sec) * 1000 + (timeout->tv_usec + 999) / 1000;
    return int64_t(kelvoMonotonicMillis()) + ms;
}

/* Waits until a non-blocking connect finished, then reports its outcome.
 * 0: connected. -1: error set; *stop tells that no other address should be
 * tried (the deadline passed or a signal interrupted the wait). */
int waitConnected(redisContext *c, int fd, int64_t deadline, bool *stop)
{
    pollfd p{fd, POLLOUT, 0};
    int wait = -1;
    if (deadline >= 0) {
        int64_t left = deadline - int64_t(kelvoMonotonicMillis());
        // The remaining time is clamped to poll's int range. A deadline already past polls once
        // with 0, so a socket that is connected by then still counts.
        wait = left <= 0 ? 0 : left > INT_MAX ? INT_MAX : int(left);
    }
    int rc = poll(&p, 1, wait);
    if (rc == 0) {
        *stop = true;
        c->saved_errno = ETIMEDOUT;
        redisSetError(c, REDIS_ERR_IO, "Connection timed out");
        return -1;
    }
    if (rc < 0) {
        *stop = true;
        c->saved_errno = errno;
        redisSetError(c, REDIS_ERR_IO, errno == EINTR ? "poll(2): Interrupted system call" : nullptr);
        return -1;
    }
    int soerr = 0;
    socklen_t len = sizeof soerr;
    // Once poll reports the socket writable, SO_ERROR holds the connect result. A failing
    // getsockopt is treated as that error.
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &soerr, &len) < 0)
        soerr = errno;
    if (soerr) {
        ioError(c, soerr);
        return -1;
    }
    return 0;
}

/* One connect attempt on a fresh non-blocking socket; the socket stays
 * non-blocking on success. */
int connectOne(redisContext *c, int family, int protocol, const sockaddr *addr, socklen_t addrlen, int64_t deadline,
               bool *stop)
{
    int fd = socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, protocol);
    if (fd < 0) {
        ioError(c, errno);
        return -1;
    }
    /* Only EINPROGRESS means "under way": a Unix socket's EAGAIN (full
     * backlog) started nothing, so it fails here. */
    if (connect(fd, addr, addrlen) == 0 || (errno == EINPROGRESS && waitConnected(c, fd, deadline, stop) == 0)) {
        c->fd = fd;
        return 0;
    }
    // waitConnected may already have set a more exact error, such as a timeout; only a failure
    // from connect itself still needs errno recorded here.
    if (!c->err)
        ioError(c, errno);
    int saved = c->saved_errno;
    close(fd);
    // saved_errno is put back after close so that connectStored can restore errno from the connect
    // failure, not from the close.
    c->saved_errno = saved;
    return -1;
}

int connectTcp(redisContext *c, int64_t deadline)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    char port[16];
    // getaddrinfo takes the port as a service string; 16 bytes hold any int in decimal.
    snprintf(port, sizeof port, "%d", c->tcp.port);
    addrinfo *list = nullptr;
    int rc = getaddrinfo(c->tcp.host, port, &hints, &list);
    if (rc != 0) {
        // EAI_SYSTEM means the failure is in errno, so it becomes an IO error with the system
        // text. Other resolver codes get the resolver's own text as REDIS_ERR_OTHER.
        if (rc == EAI_SYSTEM) {
            ioError(c, errno);
        } else {
            redisSetError(c, REDIS_ERR_OTHER, gai_strerror(rc));
        }
        return -1;
    }
    bool stop = false;
    int result = -1;
    for (addrinfo *ai = list; ai && !stop; ai = ai->ai_next) {
        // Each address starts with a clear error, so after a failed loop the context reports the
        // last address's failure. stop ends the loop after a timeout or an interrupted wait,
        // because the shared deadline is spent.
        c->err = 0;
        if (connectOne(c, ai->ai_family, ai->ai_protocol, ai->ai_addr, ai->ai_addrlen, deadline, &stop) == 0) {
            result = 0;
            break;
        }
    }
    freeaddrinfo(list);
    // This text is only reached when the loop ran no attempt at all.
    if (result < 0 && !c->err)
        redisSetError(c, REDIS_ERR_OTHER, "Can't create socket: no address to connect to");
    return result;
}

int connectUnix(redisContext *c, int64_t deadline)
{
    sockaddr_un sa{};
    size_t len = strlen(c->unix_sock.path);
    // sun_path must also hold the terminating NUL, so a path of sizeof sun_path bytes or more is
    // refused before anything is copied.
    if (len >= sizeof sa.sun_path) {
        redisSetError(c, REDIS_ERR_OTHER, "Unix socket path too long");
        return -1;
    }
    sa.sun_family = AF_UNIX;
    // len + 1 copies the NUL as well.
    memcpy(sa.sun_path, c->unix_sock.path, len + 1);
    bool stop = false;
    return connectOne(c, AF_UNIX, 0, reinterpret_cast<sockaddr *>(&sa), sizeof sa, deadline, &stop);
}

int setBlocking(redisContext *c)
{
    int fl = fcntl(c->fd, F_GETFL);
    // The socket was opened non-blocking only so the connect could be bounded by poll. Later reads
    // and writes depend on blocking mode plus SO_RCVTIMEO/SO_SNDTIMEO for their timeouts.
    if (fl < 0 || fcntl(c->fd, F_SETFL, fl & ~O_NONBLOCK) < 0) {
        ioError(c, errno);
        return -1;
    }
    return 0;
}

int applyTimeout(redisContext *c, const timeval *tv)
{
    // A null tv writes {0, 0}, which clears both socket timeouts.
    timeval t = tv ? *tv : timeval{0, 0};
    if (setsockopt(c->fd, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t) < 0 ||
        setsockopt(c->fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t) < 0) {
        ioError(c, errno);
        return -1;
    }
    return 0;
}

/* Connects the context to its stored address and readies the socket. */
int connectStored(redisContext *c)
{
    // One deadline is computed here and stored, so that a TLS handshake started later through
    // redisInitiateSSL waits on the same time budget as the connect.
    int64_t deadline = c->connect_deadline = deadlineOf(c->connect_timeout);
    int rc = c->connection_type == REDIS_CONN_UNIX ? connectUnix(c, deadline) : connectTcp(c, deadline);
    if (rc == 0)
        rc = setBlocking(c);
    if (rc == 0 && c->connection_type == REDIS_CONN_TCP) {
        int one = 1;
        if (setsockopt(c->fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one) < 0) {
            ioError(c, errno);
            rc = -1;
        }
    }
    if (rc == 0 && c->command_timeout)
        rc = applyTimeout(c, c->command_timeout);
    if (rc < 0) {
        redisNetClose(c);
        // errno is set from saved_errno so callers that look at errno after a failed connect see
        // the failing call's code.
        errno = c->saved_errno;
        return REDIS_ERR;
    }
    // REDIS_BLOCK is only set once every step has succeeded. redisNetRead then reads EAGAIN as an
    // expired receive timeout rather than "no data yet".
    c->flags |= REDIS_BLOCK;
    return REDIS_OK;
}

char *dupText(const char *text) { return text ? strdup(text) : strdup(""); }

} // namespace

redisContext *redisConnectWithOptions(const redisOptions *options)
{
    redisContext *c = static_cast<redisContext *>(calloc(1, sizeof(redisContext)));
    if (!c)
        return nullptr;
    // fd and connect_deadline are set before anything can fail, so an early redisFree or error
    // return never closes descriptor 0 and never sees a zero deadline.
    c->fd = -1;
    c->connect_deadline = -1;
    c->funcs = &redisContextDefaultFuncs;
    c->connection_type = options->type;
    c->reader = redisReaderCreate();
    bool ok = c->reader && storeTimeout(&c->connect_timeout, options->connect_timeout) &&
              storeTimeout(&c->command_timeout, options->command_timeout);
    if (options->type == REDIS_CONN_UNIX) {
        ok = ok && (c->unix_sock.path = dupText(options->endpoint.unix_socket)) != nullptr;
    } else {
        c->tcp.port = options->endpoint.tcp.port;
        ok = ok && (c->tcp.host = dupText(options->endpoint.tcp.ip)) != nullptr;
    }
    // Allocation failures are the only failures that return NULL. Every later failure returns the
    // context with err set, as the header promises.
    if (!ok) {
        redisFree(c);
        return nullptr;
    }
    // An unknown type still went through the TCP branch above, so the host copy exists and
    // redisFree releases it.
    if (options->type != REDIS_CONN_TCP && options->type != REDIS_CONN_UNIX) {
        redisSetError(c, REDIS_ERR_OTHER, "Invalid connection type");
        return c;
    }
    connectStored(c);
    return c;
}

int redisReconnect(redisContext *c)
{
    c->err = 0;
    c->errstr[0] = '\0';
    // The close runs through the current table before it is swapped, so a TLS context closes
    // through its own slot.
    c->funcs->close(c);
    if (c->privctx) {
        c->funcs->free_privctx(c->privctx);
        c->privctx = nullptr;
    }
    c->funcs = &redisContextDefaultFuncs;
    emptyOutput(&c->obuf);
    /* A new connection owes nothing: what the old one owed is lost with it; nor is its socket watched. */
    c->owed = 0;
    c->watch = {};
    c->prelude = {};
    redisReaderFree(c->reader);
    c->reader = redisReaderCreate();
    if (!c->reader) {
        redisSetError(c, REDIS_ERR_OOM, "Out of memory");
        return REDIS_ERR;
    }
    // REDIS_BLOCK is cleared so that a failed reconnect does not leave the context marked as a
    // blocking link.
    c->flags &= ~REDIS_BLOCK;
    return connectStored(c);
}

void redisFree(redisContext *c)
{
    if (!c)
        return;
    c->funcs->close(c);
    if (c->privctx)
        c->funcs->free_privctx(c->privctx);
    redisReaderFree(c->reader);
    free(c->obuf.data);
    free(c->tcp.host);
    free(c->unix_sock.path);
    free(c->connect_timeout);
    free(c->command_timeout);
    free(c);
}

int redisSetTimeout(redisContext *c, struct timeval tv)
{
    /* The socket holds the kept timeout (applied at every connect and change): a pooled link is
     * handed its taker's timeout at each take, most often the one it has. */
    timeval kept = c->command_timeout ? *c->command_timeout : timeval{0, 0};
    // If the socket already holds the same timeout, nothing is called. Example: a kept {5, 0} and
    // a new {5, 0} returns at once; none kept and {0, 0} also match.
    if (c->fd >= 0 && kept.tv_sec == tv.tv_sec && kept.tv_usec == tv.tv_usec)
        return REDIS_OK;
    // The socket is changed before the stored copy, so a failing setsockopt leaves the kept value
    // as it was.
    if (applyTimeout(c, &tv) < 0)
        return REDIS_ERR;
    if (!storeTimeout(&c->command_timeout, &tv)) {
        redisSetError(c, REDIS_ERR_OOM, "Out of memory");
        return REDIS_ERR;
    }
    return REDIS_OK;
}

int redisEnableKeepAlive(redisContext *c)
{
    // Each row is level, option and value. The first failure stops the loop, so later options stay
    // unset and only saved_errno records why.
    constexpr int kOptions[][3] = {
        {SOL_SOCKET, SO_KEEPALIVE, 1},
        {IPPROTO_TCP, TCP_KEEPIDLE, 15},
        {IPPROTO_TCP, TCP_KEEPINTVL, 5},
        {IPPROTO_TCP, TCP_KEEPCNT, 3},
    };
    for (const auto &o : kOptions) {
        int value = o[2];
        if (setsockopt(c->fd, o[0], o[1], &value, sizeof value) < 0) {
            c->saved_errno = errno;
            return REDIS_ERR;
        }
    }
    return REDIS_OK;
}

int redisWaitByConnectDeadline(redisContext *c, short events)
{
    for (;;) {
        int wait = -1;
        if (c->connect_deadline >= 0) {
            int64_t left = c->connect_deadline - int64_t(kelvoMonotonicMillis());
            // This is checked again on every pass, so after poll times out or a signal cuts the
            // wait, the next pass returns 0 once the deadline is spent. Repeated EINTR never
            // stretches the wait past it.
            if (left <= 0)
                return 0;
            wait = left > INT_MAX ? INT_MAX : int(left);
        }
        pollfd p{c->fd, events, 0};
        int rc = poll(&p, 1, wait);
        if (rc > 0)
            return 1;
        if (rc < 0 && errno != EINTR) {
            ioError(c, errno);
            return -1;
        }
    }
}

redisPushFn *redisSetPushCallback(redisContext *c, redisPushFn *fn)
{
    redisPushFn *old = c->push_cb;
    c->push_cb = fn;
    return old;
}

/* --- socket functions ---------------------------------------------------- */

ssize_t redisNetRead(redisContext *c, char *buf, size_t cap)
{
    ssize_t n = recv(c->fd, buf, cap, 0);
    if (n > 0)
        return n;
    if (n == 0) {
        redisSetError(c, REDIS_ERR_EOF, "Server closed the connection");
        return -1;
    }
    int e = errno;
    // EAGAIN only means "nothing yet" on a non-blocking context; on a blocking one it means
    // SO_RCVTIMEO expired and becomes an IO error.
    if (e == EINTR || ((e == EAGAIN || e == EWOULDBLOCK) && !(c->flags & REDIS_BLOCK)))
        return 0;
    c->saved_errno = e;
    redisSetError(c, REDIS_ERR_IO, e == EAGAIN || e == EWOULDBLOCK ? "Resource temporarily unavailable" : nullptr);
    return -1;
}

ssize_t redisNetWrite(redisContext *c)
{
    // MSG_NOSIGNAL turns a write to a closed peer into EPIPE instead of a SIGPIPE. The caller,
    // redisBufferWrite, moves pos by the count returned.
    ssize_t n = send(c->fd, c->obuf.data + c->obuf.pos, c->obuf.len - c->obuf.pos, MSG_NOSIGNAL);
    if (n >= 0)
        return n;
    int e = errno;
    if (e == EINTR || ((e == EAGAIN || e == EWOULDBLOCK) && !(c->flags & REDIS_BLOCK)))
        return 0;
    ioError(c, e);
    return -1;
}

/* --- output ----------------------------------------------------------------- */

namespace {

/* A growable malloc'd byte buffer; false when out of memory. */
struct Bytes {
    char *data = nullptr;
    size_t len = 0;
    size_t cap = 0;

    bool reserve(size_t more)
    {
        // This form cannot overflow, since cap >= len holds.
        if (cap - len >= more)
            return true;
        size_t want = len + more;
        // If len + more wraps around, the request is refused instead of leaving a buffer that is
        // too small.
        if (want < len)
            return false;
        size_t next = cap ? cap : 64;
        // Growth starts at 64 and doubles. If doubling would overflow, the loop jumps straight to
        // want. Example: cap 0, want 100 gives 64, then 128.
        while (next < want)
            next = next * 2 > next ? next * 2 : want;
        char *p = static_cast<char *>(realloc(data, next));
        if (!p)
            return false;
        data = p;
        cap = next;
        return true;
    }
    bool append(const void *p, size_t n)
    {
        if (!reserve(n))
            return false;
        if (n)
            memcpy(data + len, p, n);
        len += n;
        return true;
    }
    /* `lead`, the decimal of `v` (after a minus when `neg`), then `tail`: a command's counts and
     * integer words, written without the C library's formatter (a handshake has a score of them). */
    bool appendNumber(const char *lead, unsigned long long v, bool neg, const char *tail = "")
    {
        char digits[24];
        // Digits are written backwards from the end of the buffer. 24 bytes hold the 20 digits of
        // the largest value plus a minus sign. The do-while writes "0" for zero.
        char *p = digits + sizeof digits;
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v);
        if (neg)
            *--p = '-';
        return append(lead, strlen(lead)) && append(p, size_t(digits + sizeof digits - p)) &&
               append(tail, strlen(tail));
    }
};

bool outputReserve(redisOutputBuffer *o, size_t more)
{
    // A fully written buffer is reset first, so its space is reused from offset 0 with no copy.
    if (o->pos == o->len)
        emptyOutput(o);
    if (o->cap - o->len >= more)
        return true;
    // Sent bytes are moved out before growing, so the free space is measured from the smaller len
    // and a realloc copies only unsent data.
    if (o->pos > 0) {
        memmove(o->data, o->data + o->pos, o->len - o->pos);
        o->len -= o->pos;
        o->pos = 0;
    }
    Bytes b{o->data, o->len, o->cap};
    if (!b.reserve(more))
        return false;
    o->data = b.data;
    o->cap = b.cap;
    return true;
}

int outOfMemory(redisContext *c)
{
    redisSetError(c, REDIS_ERR_OOM, "Out of memory");
    return REDIS_ERR;
}

/* The words of a command format, expanded; lengths kept beside the bytes. */
struct Words {
    Bytes bytes;
    Bytes lengths; /* size_t per word */
    size_t count = 0;

    bool end(size_t start)
    {
        // A word's length is its bytes since `start`. The lengths buffer holds one raw size_t per
        // word, which redisvAppendCommand reads back as an array.
        size_t n = bytes.len - start;
        count++;
        return lengths.append(&n, sizeof n);
    }
    ~Words()
    {
        free(bytes.data);
        free(lengths.data);
    }
};

/* -1: invalid format, -2: out of memory. */
int expandFormat(Words *w, const char *f, va_list ap)
{
    size_t start = 0;
    bool open = false;
    for (; *f; f++) {
        // A space only ends a word that is open, so runs of spaces and leading spaces make no
        // empty words.
        if (*f == ' ') {
            if (open && !w->end(start))
                return -2;
            open = false;
            start = w->bytes.len;
            continue;
        }
        open = true;
        if (*f != '%') {
            size_t run = strcspn(f, " %");
            if (!w->bytes.append(f, run))
                return -2;
            // The run stops at the next space or '%'. It steps back one because the loop's f++
            // moves onto that stop character.
            f += run - 1;
            continue;
        }
        bool ok;
        // A '%' at the very end reads the terminating NUL here and falls to the default case, so
        // the scan never runs past the string.
        switch (*++f) {
        case 's': {
            const char *s = va_arg(ap, const char *);
            ok = w->bytes.append(s ? s : "", s ? strlen(s) : 0);
            break;
        }
        case 'd': {
            int v = va_arg(ap, int);
            // The negation is done in unsigned arithmetic, so INT_MIN gives its magnitude,
            // 2147483648, without signed overflow.
            ok = w->bytes.appendNumber("", v < 0 ? 0ULL - (unsigned long long)(long long)v : (unsigned long long)v,
                                       v < 0);
            break;
        }
        case 'u':
            ok = w->bytes.appendNumber("", va_arg(ap, unsigned), false);
            break;
        case '%':
            ok = w->bytes.append("%", 1);
            break;
        default:
            return -1;
        }
        if (!ok)
            return -2;
    }
    if (open && !w->end(start))
        return -2;
    // A format with no words, such as "" or "   ", is treated as invalid.
    return w->count ? 0 : -1;
}

} // namespace

int redisAppendFormattedCommand(redisContext *c, const char *cmd, size_t len)
{
    if (!outputReserve(&c->obuf, len))
        return outOfMemory(c);
    memcpy(c->obuf.data + c->obuf.len, cmd, len);
    c->obuf.len += len;
    c->obuf.requests++;
    // owed counts this request until a non-push reply settles it in redisGetReplyFromReader, or
    // redisDiscardOutput drops it unsent.
    c->owed++;
    return REDIS_OK;
}

void redisDiscardOutput(redisContext *c)
{
    redisOutputBuffer *o = &c->obuf;
    // Requests come off owed only when nothing of theirs was written. The subtraction is clamped,
    // so owed never wraps. Example: owed 5 and 2 unsent requests gives 3.
    if (o->pos < o->len && !o->partial)
        c->owed -= o->requests < c->owed ? o->requests : c->owed;
    emptyOutput(o);
}

void redisSettleRequest(redisContext *c) { settle(c); }

int redisvAppendCommand(redisContext *c, const char *format, va_list ap)
{
    Words w;
    va_list copy;
    // Expanding works on a copy, which leaves the caller's va_list unused.
    va_copy(copy, ap);
    int rc = expandFormat(&w, format, copy);
    va_end(copy);
    if (rc == -1) {
        redisSetError(c, REDIS_ERR_OTHER, "Invalid format string");
        return REDIS_ERR;
    }
    if (rc == -2)
        return outOfMemory(c);
    Bytes out;
    // The request is framed as a RESP array of bulk strings. Example: "SET %s 1" with "k" gives
    // "*3\r\n$3\r\nSET\r\n$1\r\nk\r\n$1\r\n1\r\n".
    bool ok = out.appendNumber("*", w.count, false, "\r\n");
    const size_t *lengths = reinterpret_cast<const size_t *>(w.lengths.data);
    for (size_t i = 0, at = 0; ok && i < w.count; at += lengths[i++]) {
        ok = out.appendNumber("$", lengths[i], false, "\r\n") && out.append(w.bytes.data + at, lengths[i]) &&
             out.append("\r\n", 2);
    }
    rc = ok ? redisAppendFormattedCommand(c, out.data, out.len) : outOfMemory(c);
    free(out.data);
    return rc;
}

int redisAppendCommand(redisContext *c, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int rc = redisvAppendCommand(c, format, ap);
    va_end(ap);
    return rc;
}

void *redisCommand(redisContext *c, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int rc = redisvAppendCommand(c, format, ap);
    va_end(ap);
    void *reply = nullptr;
    // A failure in either step gives NULL, with the error left in err.
    if (rc != REDIS_OK || redisGetReply(c, &reply) != REDIS_OK)
        return nullptr;
    return reply;
}

int redisBufferWrite(redisContext *c, int *done)
{
    if (c->err)
        return REDIS_ERR;
    redisOutputBuffer *o = &c->obuf;
    if (o->pos < o->len) {
        ssize_t n = c->funcs->write(c);
        if (n < 0)
            return REDIS_ERR;
        o->pos += size_t(n);
        // A full write resets the buffer. A write that sent something but not all marks it
        // partial, so redisDiscardOutput keeps its requests owed.
        if (o->pos == o->len)
            emptyOutput(o);
        else if (n > 0)
            o->partial = true;
    }
    if (done)
        *done = o->pos == o->len;
    return REDIS_OK;
}

int redisBufferWriteAll(redisContext *c)
{
    for (;;) {
        int done = 0;
        if (redisBufferWrite(c, &done) != REDIS_OK)
            return REDIS_ERR;
        if (done)
            return REDIS_OK;
        // A blocking socket already waits inside send; only a non-blocking one needs poll here
        // before trying again.
        if (!(c->flags & REDIS_BLOCK)) {
            pollfd p{c->fd, POLLOUT, 0};
            poll(&p, 1, -1);
        }
    }
}

int redisBufferRead(redisContext *c)
{
    if (c->err)
        return REDIS_ERR;
    char buf[REDIS_READ_CHUNK];
    ssize_t n = c->funcs->read(c, buf, sizeof buf);
    if (n < 0)
        return REDIS_ERR;
    // A read of 0 bytes feeds nothing and still succeeds, so redisGetReply's loop simply tries
    // again.
    if (n > 0 && redisReaderFeed(c->reader, buf, size_t(n)) != REDIS_OK) {
        copyReaderError(c);
        return REDIS_ERR;
    }
    return REDIS_OK;
}

int redisGetReplyFromReader(redisContext *c, void **reply)
{
    if (redisReaderGetReply(c->reader, reply) != REDIS_OK) {
        copyReaderError(c);
        return REDIS_ERR;
    }
    // Pushes settle no request, and neither does "nothing complete yet".
    if (*reply && c->reader->replyType != REDIS_REPLY_PUSH)
        settle(c);
    return REDIS_OK;
}

namespace {

/* The next buffered reply that is not a push taken by the push callback. */
int nextReply(redisContext *c, void **reply)
{
    for (;;) {
        if (redisGetReplyFromReader(c, reply) != REDIS_OK)
            return REDIS_ERR;
        if (!*reply || c->reader->replyType != REDIS_REPLY_PUSH || !c->push_cb)
            return REDIS_OK;
        // The callback owns the push from here on; the loop goes on to look for a real reply.
        c->push_cb(c->privdata, *reply);
        *reply = nullptr;
    }
}

/* Settles the prelude, if any: REDIS_OK, or REDIS_ERR with the context's error set. */
int settlePrelude(redisContext *c)
{
    redisPrelude prelude = c->prelude;
    if (!prelude.settle)
        return REDIS_OK;
    // The prelude is cleared before the call because settle reads replies itself, through
    // redisGetReply, which would otherwise run it again.
    c->prelude = {};
    if (prelude.settle(prelude.arg) == 0)
        return REDIS_OK;
    if (!c->err)
        redisSetError(c, REDIS_ERR_OTHER, "The connection handshake failed");
    return REDIS_ERR;
}

} // namespace

int redisGetReply(redisContext *c, void **reply)
{
    if (settlePrelude(c) != REDIS_OK)
        return REDIS_ERR;
    void *r = nullptr;
    if (nextReply(c, &r) != REDIS_OK)
        return REDIS_ERR;
    if (!r) {
        // All pending output goes out before reading, so the request being waited for is surely on
        // the wire.
        if (redisBufferWriteAll(c) != REDIS_OK)
            return REDIS_ERR;
        /* Without REDIS_BLOCK: one read, then whatever is complete. */
        bool once = !(c->flags & REDIS_BLOCK);
        do {
            if (redisBufferRead(c) != REDIS_OK || nextReply(c, &r) != REDIS_OK)
                return REDIS_ERR;
        } while (!r && !once);
    }
    if (reply)
        *reply = r;
    else if (r)
        c->reader->fn->freeObject(r);
    return REDIS_OK;
}
