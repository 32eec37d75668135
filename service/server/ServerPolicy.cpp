/*
 * Tracks each client process's connections in chains by where they stand, plus its queue of whole
 * requests, and picks from these which connection gives way when places or reply memory run short
 * and which request a worker takes next. The I/O thread moves a connection between chains with
 * stand(), sent(), replyHeld() and replyTaken(); each goes through place() and leave(), which keep
 * a peer's choosable count equal to the members in its four chains. Jobs go through queue(),
 * nextJob(), takeAllJobs() and roomFor() under the caller's jobs lock, with m_turns listing each
 * peer that has waiting jobs once. Repeated log lines are counted per key under their own mutex.
 */
#include "ServerPolicy.h"

namespace {

// A line that each client may cause is said at most once in this long (with a count).
const std::chrono::seconds RepeatInterval(5);

} // namespace

ServerPolicy::Member::~Member()
{
    // A member that never joined has no peer; held is atomic because a member may be destroyed on
    // a worker thread while the I/O thread reads held.
    if (peer)
        --peer->held;
}

// All four chains link through the same standingLink, so a member is in one of them at most, and
// append() takes it out of another first.
ServerPolicy::Peer::Peer(pid_t pid)
    : pid(pid), silent(&Member::standingLink), sending(&Member::standingLink),
      stalled(&Member::standingLink), taking(&Member::standingLink)
{
}

ServerPolicy::ServerPolicy(Logger log) : m_log(std::move(log)) {}

ServerPolicy::~ServerPolicy() = default;

void ServerPolicy::join(Member &member, pid_t pid)
{
    // operator[] makes an empty slot for a new pid; the Peer sits behind a unique_ptr so its
    // address survives rehashing, since members keep a raw pointer to it.
    std::unique_ptr<Peer> &peer = m_peers[pid];
    if (!peer)
        peer = std::make_unique<Peer>(pid);
    member.peer = peer.get();
    ++peer->held;
}

// None and Queued have no chain: such members are not choosable, so leave() and place() change no
// count for them.
ServerPolicy::Chain<ServerPolicy::Member> *ServerPolicy::chainOf(Peer &peer, Standing standing)
{
    switch (standing) {
    case Standing::Silent:
        return &peer.silent;
    case Standing::Sending:
        return &peer.sending;
    case Standing::Stalled:
        return &peer.stalled;
    case Standing::Taking:
        return &peer.taking;
    case Standing::None:
    case Standing::Queued:
        break;
    }
    return nullptr;
}

void ServerPolicy::leave(Member &member)
{
    if (!member.peer)
        return;
    if (Chain<Member> *chain = chainOf(*member.peer, member.standing)) {
        chain->remove(&member);
        // The count falls only when the member was in a chain; e.g. Silent to Sending: leave()
        // takes 2 to 1, place() brings it back to 2.
        --member.peer->choosable;
    }
    member.standing = Standing::None;
}

void ServerPolicy::place(Member &member, Standing standing)
{
    leave(member);
    if (Chain<Member> *chain = chainOf(*member.peer, standing)) {
        chain->append(&member);
        ++member.peer->choosable;
    }
    member.standing = standing;
}

void ServerPolicy::stand(Member &member, Standing standing)
{
    // Only None releases the reply, so a move from Stalled to Taking keeps its bytes counted;
    // replyHeld is nonzero once held, since the caller passes at least one byte.
    if (standing == Standing::None && member.replyHeld > 0) {
        // Finished with: its reply leaves the budget.
        member.peer->replyBytes -= member.replyHeld;
        --member.peer->replies;
        m_replyBytes -= member.replyHeld;
        --m_replies;
        member.replyHeld = 0;
    }
    place(member, standing);
}

void ServerPolicy::sent(Member &member, Clock::time_point now)
{
    // The longest without a word goes first when a newcomer needs the room.
    member.lastActive = now;
    // A member already Sending is placed again at the chain's end, so the front is the one quiet
    // for longest.
    place(member, Standing::Sending);
}

void ServerPolicy::replyHeld(Member &member, size_t bytes, int64_t took, Clock::time_point now)
{
    member.replyHeld = bytes;
    // Taken counts only what the client takes after this; e.g. took 4096 here, later 20480, gives
    // taken 16384.
    member.tookFirst = took;
    member.taken = 0;
    member.lastActive = now;
    member.peer->replyBytes += bytes;
    ++member.peer->replies;
    m_replyBytes += bytes;
    ++m_replies;
    place(member, Standing::Stalled);
}

void ServerPolicy::replyTaken(Member &member, int64_t took, Clock::time_point now)
{
    // No progress keeps the member Stalled, and taken never comes from a negative difference.
    if (took <= member.tookFirst)
        return;
    member.taken = static_cast<size_t>(took - member.tookFirst);
    member.lastActive = now;
    // The Taking chain is not ordered by taken, so choose() scans it.
    if (member.standing != Standing::Taking)
        place(member, Standing::Taking);
}

ServerPolicy::Member *ServerPolicy::choose(const Peer &peer) const
{
    if (Member *silent = peer.silent.front())
        return silent;
    Member *sending = peer.sending.front();
    Member *stalled = peer.stalled.front();
    // The older lastActive goes; e.g. sending quiet 3 s and stalled 8 s gives stalled.
    if (sending || stalled)
        return !sending   ? stalled
               : !stalled ? sending
                          : (stalled->lastActive < sending->lastActive ? stalled : sending);
    // A reader that takes its reply steadily goes last: the one that takes least first.
    Member *least = nullptr;
    for (Member *taking = peer.taking.front(); taking; taking = peer.taking.next(taking))
        if (!least || taking->taken < least->taken)
            least = taking;
    return least;
}

ServerPolicy::Member *ServerPolicy::roomFor(pid_t pid, std::mutex &jobsLock, MemberPtr *job)
{
    for (;;) {
        Peer *most = nullptr;
        size_t mostHeld = 0;
        for (const auto &entry : m_peers) {
            Peer &peer = *entry.second;
            // A peer whose connections are all with the workers has nothing to give, however many
            // it holds.
            if (peer.choosable == 0 && peer.queued == 0)
                continue;
            // The newcomer counts for its own process: in a tie, it takes its own place.
            const bool own = peer.pid == pid;
            const size_t held = peer.held + (own ? 1 : 0);
            // E.g. peer 10 holds 3, the newcomer's peer 20 holds 2 and counts 3: a tie, so peer 20
            // gives way.
            if (!most || held > mostHeld || (held == mostHeld && own)) {
                most = &peer;
                mostHeld = held;
            }
        }
        if (!most)
            return nullptr;
        // Null when the peer has only queued jobs.
        if (Member *chosen = choose(*most))
            return chosen;
        // Only requests waiting for a worker: the one that came last goes.
        std::lock_guard<std::mutex> lock(jobsLock);
        // queued was read without the lock; nextJob() lowered it meanwhile, so the next pass skips
        // this peer.
        if (most->jobs.empty())
            continue; // the workers took them meanwhile
        *job = std::move(most->jobs.back());
        most->jobs.pop_back();
        --most->queued;
        (*job)->standing = Standing::None;
        // A peer with no jobs left leaves m_turns, so nextJob() never takes from an empty deque.
        if (most->jobs.empty())
            for (auto it = m_turns.begin(); it != m_turns.end(); ++it)
                if (*it == most) {
                    m_turns.erase(it);
                    most->inTurn = false;
                    break;
                }
        // Null with *job set: the caller tells this case from nothing by job.
        return nullptr;
    }
}

bool ServerPolicy::anyChoosable() const
{
    for (const auto &entry : m_peers)
        if (entry.second->choosable > 0 || entry.second->queued > 0)
            return true;
    return false;
}

ServerPolicy::Member *ServerPolicy::overReplyBudget(size_t budget) const
{
    // A single reply over the budget on its own is kept.
    if (m_replyBytes <= budget || m_replies <= 1)
        return nullptr;
    const Peer *most = nullptr;
    for (const auto &entry : m_peers) {
        const Peer &peer = *entry.second;
        if (peer.replies > 0 && (!most || peer.replyBytes > most->replyBytes))
            most = &peer;
    }
    if (!most)
        return nullptr;
    // The front of stalled is the reply held longest.
    if (Member *stalled = most->stalled.front())
        return stalled;
    Member *least = nullptr;
    for (Member *taking = most->taking.front(); taking; taking = most->taking.next(taking))
        if (!least || taking->taken < least->taken)
            least = taking;
    return least;
}

ServerPolicy::Member *ServerPolicy::largestReading() const
{
    // Only those that sent part of their request hold any of it.
    Member *largest = nullptr;
    for (const auto &entry : m_peers) {
        const Peer &peer = *entry.second;
        // Silent members have sent nothing, so only the sending chain is scanned.
        for (Member *sending = peer.sending.front(); sending; sending = peer.sending.next(sending))
            if (!largest || sending->counted > largest->counted)
                largest = sending;
    }
    return largest;
}

void ServerPolicy::forgetIdlePeers()
{
    // A peer is looked up at each connection: sweep once there are twice as many as last time.
    if (m_peers.size() < 2 * m_peersAtSweep + 16)
        return;
    // E.g. 10 peers at the last sweep: the next sweep comes at 36.
    for (auto it = m_peers.begin(); it != m_peers.end();) {
        // Nothing of it is left: no connection, so no job either.
        if (it->second->held == 0)
            it = m_peers.erase(it);
        else
            ++it;
    }
    m_peersAtSweep = m_peers.size();
}

void ServerPolicy::queue(MemberPtr job)
{
    Peer *peer = job->peer;
    // leave() sets None; Queued is set after it, with no chain or choosable count.
    leave(*job);
    job->standing = Standing::Queued;
    peer->jobs.push_back(std::move(job));
    ++peer->queued;
    // inTurn keeps each peer in m_turns once.
    if (!peer->inTurn) {
        peer->inTurn = true;
        m_turns.push_back(peer);
    }
}

ServerPolicy::MemberPtr ServerPolicy::nextJob()
{
    if (m_turns.empty())
        return nullptr;
    Peer *peer = m_turns.front();
    m_turns.pop_front();
    MemberPtr job = std::move(peer->jobs.front());
    peer->jobs.pop_front();
    --peer->queued;
    job->standing = Standing::None;
    // The others' turn first.
    if (peer->jobs.empty())
        peer->inTurn = false;
    else
        m_turns.push_back(peer);
    return job;
}

std::vector<ServerPolicy::MemberPtr> ServerPolicy::takeAllJobs()
{
    std::vector<MemberPtr> jobs;
    // Every peer with jobs is in m_turns, so every waiting job is taken.
    for (Peer *peer : m_turns) {
        for (MemberPtr &job : peer->jobs) {
            job->standing = Standing::None;
            jobs.push_back(std::move(job));
        }
        peer->jobs.clear();
        peer->queued = 0;
        peer->inTurn = false;
    }
    m_turns.clear();
    return jobs;
}

void ServerPolicy::tellRepeated(const std::string &key, const std::string &line)
{
    const Clock::time_point now = Clock::now();
    {
        std::lock_guard<std::mutex> lock(m_repeatMutex);
        // A new key's until is the clock's epoch, before now, so its first line is said at once.
        Repeat &repeat = m_repeats[key];
        // The last line is kept, so the summary shows the latest of them.
        repeat.line = line;
        if (repeat.until > now) {
            ++repeat.more;
            return;
        }
        repeat.until = now + RepeatInterval;
        repeat.more = 0;
    }
    // Logged outside the lock, so a slow logger holds up no other thread.
    m_log(line);
}

void ServerPolicy::tellRepeats(bool everything)
{
    const Clock::time_point now = Clock::now();
    std::vector<std::string> lines;
    {
        std::lock_guard<std::mutex> lock(m_repeatMutex);
        for (auto it = m_repeats.begin(); it != m_repeats.end();) {
            Repeat &repeat = it->second;
            if (!everything && repeat.until > now) {
                ++it;
                continue;
            }
            // An interval with nothing more drops the key, so its next line is said at once.
            if (repeat.more == 0) {
                it = m_repeats.erase(it);
                continue;
            }
            // E.g. 3 more gives the line with "(and 3 more like it in 5 s)".
            lines.push_back(repeat.line + " (and " + std::to_string(repeat.more) +
                            " more like it in " + std::to_string(RepeatInterval.count()) + " s)");
            // Said now: what comes next waits for the end of a new interval, so a flood that
            // goes on is said once an interval.
            repeat.more = 0;
            repeat.until = now + RepeatInterval;
            ++it;
        }
        // Everything also clears the entries re-armed just above.
        if (everything)
            m_repeats.clear();
    }
    for (const std::string &line : lines)
        m_log(line);
}

ServerPolicy::Clock::time_point ServerPolicy::nextRepeat() const
{
    std::lock_guard<std::mutex> lock(m_repeatMutex);
    // With no keys it stays at max, so the I/O loop's wait is not bounded by repeats.
    Clock::time_point next = Clock::time_point::max();
    for (const auto &entry : m_repeats)
        next = std::min(next, entry.second.until);
    return next;
}
