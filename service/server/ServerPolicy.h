#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

// What the service's socket does when there is not enough for everybody, apart from its
// loop: whose request a worker takes next, whose connection makes room for a newcomer, whose
// reply goes when the replies held are over their budget, whose request when those being
// read are, and how often a line that each client may cause is said.
//
// Clients are told apart by their process (the socket's credentials): one that opens a
// thousand connections is one peer. The workers take the peers' requests in turn, so a
// request waits behind at most one of each other peer's; room (a place, or memory for
// replies) is made from the peer that holds the most, so no peer keeps more than its share
// of what is full, and a newcomer is never dropped for a peer that holds more.
class ServerPolicy
{
public:
    using Clock = std::chrono::steady_clock;
    using Logger = std::function<void(const std::string &line)>;
    struct Peer;
    class Member;
    using MemberPtr = std::unique_ptr<Member>;

    template <class T> class Chain;
    template <class T> struct Link
    {
        T *prev = nullptr;
        T *next = nullptr;
        Chain<T> *chain = nullptr; // the one it is in
    };

    // Connections in the order they were put at its end, linked through themselves:
    // appending and taking out cost nothing. Chains that share a link are exclusive: a
    // connection is in one of them at most.
    template <class T> class Chain
    {
    public:
        explicit Chain(Link<T> T::*link) : m_link(link) {}
        Chain(const Chain &) = delete;
        Chain &operator=(const Chain &) = delete;
        // At the end (taken out of the chain it was in first).
        void append(T *item)
        {
            Link<T> &link = item->*m_link;
            if (link.chain)
                link.chain->remove(item);
            link.prev = m_tail;
            link.next = nullptr;
            link.chain = this;
            if (m_tail)
                (m_tail->*m_link).next = item;
            else
                m_head = item;
            m_tail = item;
        }
        // Out of this chain, when it is in it.
        void remove(T *item)
        {
            Link<T> &link = item->*m_link;
            if (link.chain != this)
                return;
            if (link.prev)
                (link.prev->*m_link).next = link.next;
            else
                m_head = link.next;
            if (link.next)
                (link.next->*m_link).prev = link.prev;
            else
                m_tail = link.prev;
            link = Link<T>();
        }
        // Forgets every item (they are gone).
        void clear() { m_head = m_tail = nullptr; }
        T *front() const { return m_head; }
        T *next(const T *item) const { return (item->*m_link).next; }
        bool single() const { return m_head && m_head == m_tail; }

    private:
        Link<T> T::*m_link;
        T *m_head = nullptr;
        T *m_tail = nullptr;
    };

    // Where a connection stands, as far as the choices here go.
    enum class Standing
    {
        None,    // not to be chosen: a worker has it, or it is finished with
        Silent,  // reading, nothing sent yet
        Sending, // reading, part of its request in
        Queued,  // whole, waiting for a worker
        Stalled, // its reply held, of which the client has taken nothing
        Taking   // its reply held, the client takes it
    };

    // The policy's part of each of the server's connections.
    class Member
    {
    public:
        Member() = default;
        Member(const Member &) = delete;
        Member &operator=(const Member &) = delete;
        // Leaves its peer (its last word on it: the peer may be forgotten at once).
        virtual ~Member();

        Peer *peer = nullptr;
        Standing standing = Standing::None;
        // When it last sent part of its request, or took part of its reply.
        Clock::time_point lastActive;
        size_t counted = 0;    // what its request holds of the requests' budget
        size_t replyHeld = 0;  // what its reply holds of the replies' budget
        int64_t tookFirst = 0; // what the client had taken of it when it was held
        size_t taken = 0;      // what the client took of it since
        Link<Member> standingLink;
    };

    struct Peer
    {
        explicit Peer(pid_t pid);
        const pid_t pid;
        std::atomic<size_t> held{0}; // connections, wherever they are
        // The I/O thread's own.
        size_t choosable = 0;  // silent, sending, stalled or taking
        size_t replyBytes = 0; // what its replies held hold
        size_t replies = 0;
        Chain<Member> silent;  // the oldest first
        Chain<Member> sending; // the longest since its last bytes first
        Chain<Member> stalled; // the longest held first
        Chain<Member> taking;
        // Under the jobs' lock (read without it to choose).
        std::atomic<size_t> queued{0};
        std::deque<MemberPtr> jobs;
        bool inTurn = false;
    };

    explicit ServerPolicy(Logger log);
    ~ServerPolicy();
    ServerPolicy(const ServerPolicy &) = delete;
    ServerPolicy &operator=(const ServerPolicy &) = delete;

    // The I/O thread's, each of them.

    // A new connection of the process pid joins its peer.
    void join(Member &member, pid_t pid);
    // Where it stands now: Silent, Sending or None (a request whole, or finished with).
    void stand(Member &member, Standing standing);
    // Its client sent part of its request.
    void sent(Member &member, Clock::time_point now);
    // Its reply (bytes, of which the client had taken took) is held for its client.
    void replyHeld(Member &member, size_t bytes, int64_t took, Clock::time_point now);
    // Its client has taken took of its reply by now (more than when it was held: it takes).
    void replyTaken(Member &member, int64_t took, Clock::time_point now);
    size_t heldReplies() const { return m_replies; }
    size_t heldReplyBytes() const { return m_replyBytes; }

    // The connection to drop for a newcomer of the process pid (-1: not known), from the peer
    // that holds the most: one that sent nothing first, then whichever has sent or taken
    // nothing for longer, then the reply taken the least, then the request that came last
    // of those waiting for a worker (taken out of the jobs, under jobsLock, into *job). Null
    // and no job when every connection is with the workers.
    Member *roomFor(pid_t pid, std::mutex &jobsLock, MemberPtr *job);
    // Whether roomFor() has any connection to choose.
    bool anyChoosable() const;
    // While the replies held are over budget: the one to drop, from the peer whose replies
    // hold the most, one its client took nothing of first, then the one taken the least.
    // Null when they fit, or one alone is over.
    Member *overReplyBudget(size_t budget) const;
    // The request being read that holds the most.
    Member *largestReading() const;
    // Forgets the peers that hold nothing any more.
    void forgetIdlePeers();

    // Under the jobs' lock, the workers' too.

    void queue(MemberPtr job);
    bool hasJobs() const { return !m_turns.empty(); }
    // The next peer's first request: the peers take turns.
    MemberPtr nextJob();
    // Every request waiting, out of the queue (destroyed by the caller, after the lock).
    std::vector<MemberPtr> takeAllJobs();

    // Diagnostics, from any thread.

    // A line one client at a time may cause (a flood of them says nothing new): said at
    // once, then at most once an interval, the last of them with the number that came
    // meanwhile. Lines of one key are alike.
    void tellRepeated(const std::string &key, const std::string &line);
    // Says what was left unsaid of the intervals that have ended (all, with everything).
    void tellRepeats(bool everything);
    Clock::time_point nextRepeat() const;

private:
    void leave(Member &member);
    void place(Member &member, Standing standing);
    Chain<Member> *chainOf(Peer &peer, Standing standing);
    Member *choose(const Peer &peer) const;

    Logger m_log;
    std::unordered_map<pid_t, std::unique_ptr<Peer>> m_peers;
    size_t m_peersAtSweep = 0;
    size_t m_replies = 0;
    size_t m_replyBytes = 0;
    std::deque<Peer *> m_turns; // peers with requests waiting, the next first

    struct Repeat
    {
        std::string line; // the last one
        Clock::time_point until;
        size_t more = 0; // since the one said
    };
    mutable std::mutex m_repeatMutex;
    std::unordered_map<std::string, Repeat> m_repeats;
};
