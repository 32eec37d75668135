/*
 * Runs a command-line tool over the service's database and sockets. run reads options up to the
 * first argument that is not one. It then pushes a message straight to the applications' sockets,
 * forwards a simulation command as newline-joined text to the running service's control socket, or
 * opens the store and hands the command to runCommand. Device commands edit the store through
 * applyFields and then tell both applications about the change through pushDeviceChanged, log
 * commands add entries, and request answers from the store in this process. Exit codes are 0 on
 * success, 2 on bad usage and 1 on failure.
 */
#include "ServiceControl.h"

#include "DeviceTracker.h"
#include "LogQuery.h"
#include "PeerCredentials.h"
#include "PeerMessageSender.h"
#include "RequestHandler.h"
#include "ServiceStore.h"
#include "SimControl.h"
#include "SqliteDatabase.h"
#include "TextFields.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <ostream>

namespace {

using TextFields::parseNumber;

// Only "0" and "1" are accepted; anything else, even "true", fails and leaves value unchanged.
bool parseBool(const std::string &text, bool *value)
{
    if (text != "0" && text != "1")
        return false;
    *value = text == "1";
    return true;
}

// Splits at the first '=', so the value may contain more of them: "description=a=b" gives
// description and "a=b". An empty value is allowed, but an empty name is not.
bool splitField(const std::string &arg, std::string *name, std::string *value)
{
    const size_t equals = arg.find('=');
    if (equals == std::string::npos || equals == 0)
        return false;
    *name = arg.substr(0, equals);
    *value = arg.substr(equals + 1);
    return true;
}

// "YYYY-MM-DD HH:MM:SS" in local time to a moment.
bool parseLocalTime(const std::string &text, std::time_t *time)
{
    // The shape check comes first. strptime then fills the fields, tm_isdst = -1 lets mktime work
    // out daylight saving itself, and a result of -1 counts as a time that cannot be represented.
    if (!LogQuery::isTimestamp(text))
        return false;
    std::tm parts = {};
    if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &parts))
        return false;
    parts.tm_isdst = -1;
    *time = std::mktime(&parts);
    return *time != static_cast<std::time_t>(-1);
}

// These commands are run by the service's simulation rather than on the database, so run forwards
// them over the control socket.
const char *const SimulationCommands[] = {"plug",  "unplug",  "devices",
                                          "media", "volumes", "write-test"};

bool isSimulationCommand(const std::string &name)
{
    for (const char *command : SimulationCommands)
        if (name == command)
            return true;
    return false;
}

// Plugging waits for the kernel, which may wait up to 15 s for a driver.
const int SimulationWaitMs = 60000;

// One request on a connection of its own: the text, end of input, then the whole reply.
// The service must be root or our own user. False with a reason.
bool exchange(const std::string &path, const std::string &request, std::string *reply,
              std::string *error)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL, which memcpy copies along with the path; an
    // empty path is rejected as well.
    if (path.empty() || path.size() >= sizeof(address.sun_path)) {
        *error = "socket path too long: " + path;
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        *error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    // Closes the socket on every return below.
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    if (::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        *error = "the service's simulation does not answer on " + path + " (" +
                 std::strerror(errno) + "); is orv-service running with this database?";
        return false;
    }
    // Checked after connecting and before any byte of the request is sent.
    if (!PeerCredentials::isTrustedPeer(fd)) {
        *error = path + " belongs to neither root nor this user";
        return false;
    }
    for (size_t done = 0; done < request.size();) {
        // MSG_NOSIGNAL turns a peer that has hung up into an error here rather than a SIGPIPE that
        // ends the tool. A short send continues from where it stopped, and an interrupted one is
        // retried.
        const ssize_t n = ::send(fd, request.data() + done, request.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = std::string("send: ") + std::strerror(errno);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    // Shutting down the write side marks the end of the request. The deadline then covers the
    // whole reply rather than each read, so even a slow trickle ends after SimulationWaitMs.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SimulationWaitMs);
    char buffer[4096];
    reply->clear();
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now())
                              .count();
        pollfd pfd = {fd, POLLIN, 0};
        // A deadline that has already passed counts as a timeout without polling; an interrupted
        // poll loops back and works out the time left again.
        const int ready = left > 0 ? ::poll(&pfd, 1, static_cast<int>(left)) : 0;
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            *error = "no answer from the service's simulation in time";
            return false;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof(buffer), 0);
        // The service closing its side ends the reply.
        if (n == 0)
            return true;
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = std::string("recv: ") + std::strerror(errno);
            return false;
        }
        reply->append(buffer, static_cast<size_t>(n));
    }
}

} // namespace

std::string ServiceControl::usage()
{
    // The help that SimControl gives for the simulation commands is appended at the end.
    return "usage: orv-servicectl --db PATH [--settings-console-path PATH] [--notifier-path PATH]\n"
           "                      [--sim-socket PATH] [--no-push] COMMAND [ARGS]\n"
           "\n"
           "commands:\n"
           "  add-device [FIELD=VALUE ...]      add a device, print its id\n"
           "  set-device ID FIELD=VALUE ...     change fields of a device\n"
           "  remove-device ID                  remove a device from the list\n"
           "  list-devices                      print the device list as the service sends it\n"
           "  add-log DEVICE-ID EVENT-TYPE [time=\"YYYY-MM-DD HH:MM:SS\"] [user=NAME]\n"
           "          [file=NAME] [file-type=TYPE]\n"
           "                                    add one log entry (local time; default now)\n"
           "  seed-log COUNT [step=SECONDS] [event=TYPE]\n"
           "                                    add COUNT entries over the devices, one every\n"
           "                                    step seconds (default 60) up to now\n"
           "  push PEER MESSAGE                 push MESSAGE to settings-console, notifier or "
           "both\n"
           "  request TEXT                      print the service's reply to TEXT\n"
           "\n"
           "device fields: type, vendor-id, product-id, serial, vendor-name, product-name,\n"
           "  description, fallback-description, user-description, right, connected (0/1),\n"
           "  capacity, mount-path, last-connected (UTC), column1..column6, column20, column21\n"
           "\n"
           "After a device change it pushes \"kvt_device_changed:<connected>:<authorized>\" to\n"
           "both applications (1/0 each; authorized: allowed or read-only), unless --no-push.\n"
           "\n"
           "The commands below go to the running orv-service, through its control socket\n"
           "(--sim-socket, by default the database's path followed by .sim):\n\n" +
           SimControl::usage();
}

int ServiceControl::run(const std::vector<std::string> &args, std::ostream &out, std::ostream &err)
{
    Options options;
    // The push targets default to the applications' usual sockets and can be overridden by the
    // options below.
    options.settingsConsolePath = PeerMessageSender::socketPath("settings-console");
    options.notifierPath = PeerMessageSender::socketPath("notifier");

    size_t i = 0;
    for (; i < args.size(); ++i) {
        const std::string &arg = args[i];
        // An option that takes a value matches only when a value follows it, so "--db" as the last
        // argument falls through to the unknown-option branch.
        const bool hasValue = i + 1 < args.size();
        if (arg == "--db" && hasValue)
            options.db = args[++i];
        else if (arg == "--settings-console-path" && hasValue)
            options.settingsConsolePath = args[++i];
        else if (arg == "--notifier-path" && hasValue)
            options.notifierPath = args[++i];
        else if (arg == "--sim-socket" && hasValue)
            options.simSocket = args[++i];
        else if (arg == "--no-push")
            options.push = false;
        else if (arg == "--help" || arg == "-h") {
            out << usage();
            return 0;
        } else if (arg.compare(0, 2, "--") == 0) {
            err << "unknown option " << arg << "\n" << usage();
            return 2;
        } else
            break;
    }
    // The first argument that is not an option starts the command, and everything after it, dashes
    // included, belongs to the command.
    const std::vector<std::string> command(args.begin() + static_cast<std::ptrdiff_t>(i),
                                           args.end());
    if (command.empty()) {
        err << usage();
        return 2;
    }
    if (command[0] == "push") {
        if (command.size() != 3 || (command[1] != "settings-console" && command[1] != "notifier" &&
                                    command[1] != "both")) {
            err << usage();
            return 2;
        }
        // push(...) is evaluated before && sent, so with "both" the notifier is still tried after
        // the settings console failed; either failure makes the exit code 1.
        bool sent = true;
        if (command[1] != "notifier")
            sent = push(options.settingsConsolePath, command[2], err) && sent;
        if (command[1] != "settings-console")
            sent = push(options.notifierPath, command[2], err) && sent;
        return sent ? 0 : 1;
    }
    // Simulation commands need no store: either the socket path, or the database path to derive it
    // from, is enough.
    if (isSimulationCommand(command[0])) {
        if (options.simSocket.empty() && options.db.empty()) {
            err << "orv-servicectl: --db or --sim-socket is required\n" << usage();
            return 2;
        }
        // Without --sim-socket the socket path is the database path followed by ".sim", so data.db
        // gives data.db.sim.
        return simulate(options.simSocket.empty() ? options.db + ".sim" : options.simSocket,
                        command, out, err);
    }
    if (options.db.empty()) {
        err << "orv-servicectl: --db is required\n" << usage();
        return 2;
    }
    // Opening the store and running the command may throw; any exception becomes a message on err
    // and exit code 1.
    try {
        ServiceStore::Options storeOptions;
        storeOptions.log = [&err](const std::string &line) {
            err << "orv-servicectl: " << line << "\n";
        };
        ServiceStore store(options.db, storeOptions);
        return runCommand(options, store, command, out, err);
    } catch (const std::exception &error) {
        err << "orv-servicectl: " << error.what() << "\n";
        return 1;
    }
}

int ServiceControl::runCommand(const Options &options, ServiceStore &store,
                               const std::vector<std::string> &args, std::ostream &out,
                               std::ostream &err)
{
    const std::string &name = args[0];
    int64_t id = 0;

    // Fields start at args[1], and the id that the store gives the new device is printed on its
    // own line.
    if (name == "add-device") {
        DeviceRecord device;
        if (!applyFields(&device, args, 1, err))
            return 2;
        device.id = store.addDevice(device);
        out << device.id << "\n";
        pushDeviceChanged(options, device, err);
        return 0;
    }
    if (name == "set-device") {
        // At least one field must follow the id.
        if (args.size() < 3 || !parseNumber(args[1], &id)) {
            err << usage();
            return 2;
        }
        auto device = store.device(id);
        if (!device) {
            err << "orv-servicectl: no device with id " << id << "\n";
            return 1;
        }
        // A bad field returns before updateDevice, so the store keeps the device as it was.
        if (!applyFields(&*device, args, 2, err))
            return 2;
        store.updateDevice(*device);
        pushDeviceChanged(options, *device, err);
        return 0;
    }
    if (name == "remove-device") {
        if (args.size() != 2 || !parseNumber(args[1], &id)) {
            err << usage();
            return 2;
        }
        // The device is read before it is deleted so that its fields are still at hand for the
        // message, and marking it disconnected makes the push report connected as 0.
        auto device = store.device(id);
        if (!device || !store.deleteDevice(id)) {
            err << "orv-servicectl: no device with id " << id << "\n";
            return 1;
        }
        device->connected = false;
        pushDeviceChanged(options, *device, err);
        return 0;
    }
    // Any extra argument makes list-devices fall through to the usage message.
    if (name == "list-devices" && args.size() == 1) {
        for (const DeviceRecord &device : store.devices())
            out << RequestHandler::deviceLine(device) << "\n";
        return 0;
    }
    if (name == "add-log") {
        LogRecord entry;
        if (args.size() < 3 || !parseNumber(args[1], &entry.deviceId) ||
            !parseNumber(args[2], &entry.eventType)) {
            err << usage();
            return 2;
        }
        for (size_t i = 3; i < args.size(); ++i) {
            std::string field;
            std::string value;
            std::time_t ignored = 0;
            if (!splitField(args[i], &field, &value)) {
                err << "orv-servicectl: expected FIELD=VALUE, got " << args[i] << "\n";
                return 2;
            }
            // The time is stored as the given text, and parsing it as local time only checks it; a
            // time that fails the check falls to the bad-field branch, just like an unknown name.
            if (field == "time" && parseLocalTime(value, &ignored))
                entry.eventTime = value;
            else if (field == "user")
                entry.userName = value;
            else if (field == "file")
                entry.fileName = value;
            else if (field == "file-type")
                entry.fileType = value;
            else {
                err << "orv-servicectl: bad log field " << args[i] << "\n";
                return 2;
            }
        }
        out << store.addLogRecord(entry) << "\n";
        return 0;
    }
    if (name == "seed-log") {
        // COUNT must be a positive number; step defaults to 60 seconds and event to 0.
        int64_t count = 0;
        int64_t step = 60;
        int64_t event = 0;
        if (args.size() < 2 || !parseNumber(args[1], &count) || count <= 0) {
            err << usage();
            return 2;
        }
        for (size_t i = 2; i < args.size(); ++i) {
            std::string field;
            std::string value;
            // Only step= and event= are known; an unknown name, or a value that is not a number,
            // fails in either case.
            if (!splitField(args[i], &field, &value) ||
                !(field == "step" ? parseNumber(value, &step)
                                  : field == "event" && parseNumber(value, &event))) {
                err << "orv-servicectl: bad seed option " << args[i] << "\n";
                return 2;
            }
        }
        const std::vector<DeviceRecord> devices = store.devices();
        if (devices.empty()) {
            err << "orv-servicectl: add a device first\n";
            return 1;
        }
        // Entry number done gets the time now - (count - 1 - done) * step, so the entries end at
        // now: count 3 with step 60 gives now - 120, now - 60 and now.
        const std::time_t now = std::time(nullptr);
        // Entries go to the store 10000 at a time, which bounds the vector when seeding large
        // counts.
        const int64_t batch = 10000;
        for (int64_t done = 0; done < count;) {
            std::vector<LogRecord> entries;
            for (; done < count && static_cast<int64_t>(entries.size()) < batch; ++done) {
                LogRecord entry;
                // The devices take turns: entry number done uses device done % the number of
                // devices.
                entry.deviceId = devices[static_cast<size_t>(done) % devices.size()].id;
                // event=0, the default, alternates between types 1 and 2, with even entries
                // getting 1; any other event type is used for every entry.
                entry.eventType = event ? event : (done % 2 ? 2 : 1);
                entry.eventTime = store.localTime(now - (count - 1 - done) * step);
                entry.userName = "user";
                // Types 5 to 9 also get a generated file name and the file type txt.
                if (entry.eventType >= 5 && entry.eventType <= 9) {
                    entry.fileName = "/media/file" + std::to_string(done) + ".txt";
                    entry.fileType = "txt";
                }
                entries.push_back(std::move(entry));
            }
            store.addLogRecords(entries);
        }
        out << count << "\n";
        return 0;
    }
    if (name == "request" && args.size() == 2) {
        // Answers from this store in this process; nothing goes to the running service.
        RequestHandler handler(store);
        out << handler.handle(args[1]) << "\n";
        return 0;
    }
    err << usage();
    return 2;
}

bool ServiceControl::applyFields(DeviceRecord *device, const std::vector<std::string> &fields,
                                 size_t from, std::ostream &err)
{
    // Fields are applied in order, so a later FIELD=VALUE with the same name wins; when one is
    // bad, the fields before it stay applied to *device.
    for (size_t i = from; i < fields.size(); ++i) {
        std::string name;
        std::string value;
        bool ok = splitField(fields[i], &name, &value);
        // Names map to DeviceRecord fields. column1 to column6 go to columns1to6[0] to [5], so
        // column3 sets index 2, while column7 or column10 count as unknown names.
        if (ok) {
            if (name == "type")
                ok = parseNumber(value, &device->type);
            else if (name == "vendor-id")
                ok = parseNumber(value, &device->vendorId);
            else if (name == "product-id")
                ok = parseNumber(value, &device->productId);
            else if (name == "serial")
                device->serialNumber = value;
            else if (name == "vendor-name")
                device->vendorName = value;
            else if (name == "product-name")
                device->productName = value;
            else if (name == "description")
                device->description = value;
            else if (name == "fallback-description")
                device->fallbackDescription = value;
            else if (name == "user-description")
                device->userDescription = value;
            else if (name == "right")
                ok = parseNumber(value, &device->right);
            else if (name == "connected")
                ok = parseBool(value, &device->connected);
            else if (name == "capacity")
                ok = parseNumber(value, &device->capacity);
            else if (name == "mount-path")
                device->mountPath = value;
            else if (name == "last-connected") {
                // An empty value clears the time; anything else must have the timestamp shape. The
                // value is assigned either way, and a failed check returns false.
                ok = value.empty() || LogQuery::isTimestamp(value);
                device->lastConnected = value;
            } else if (name == "column20")
                ok = parseNumber(value, &device->column20);
            else if (name == "column21")
                device->column21 = value;
            else if (name.size() == 7 && name.compare(0, 6, "column") == 0 && name[6] >= '1' &&
                     name[6] <= '6')
                device->columns1to6[static_cast<size_t>(name[6] - '1')] = value;
            else
                ok = false;
        }
        // An unknown name, a missing '=' or a bad value stops here, and the whole argument is
        // echoed.
        if (!ok) {
            err << "orv-servicectl: bad device field " << fields[i] << "\n";
            return false;
        }
    }
    return true;
}

void ServiceControl::pushDeviceChanged(const Options &options, const DeviceRecord &device,
                                       std::ostream &err)
{
    if (!options.push)
        return;
    // The same message goes to both applications. push's result is not checked here, so a failed
    // push is reported on err but leaves the exit code at 0.
    const std::string message = DeviceTracker::changedMessage(device);
    // The change is stored either way; an application that is not running reloads when
    // it starts.
    push(options.settingsConsolePath, message, err);
    push(options.notifierPath, message, err);
}

int ServiceControl::simulate(const std::string &socketPath, const std::vector<std::string> &command,
                             std::ostream &out, std::ostream &err)
{
    std::string request;
    for (const std::string &arg : command) {
        // Arguments are joined with newlines, so an argument containing a line break could not be
        // told apart from two arguments.
        if (arg.find('\n') != std::string::npos) {
            err << "orv-servicectl: an argument holds a line break\n";
            return 2;
        }
        request += (request.empty() ? "" : "\n") + arg;
    }
    std::string reply;
    std::string error;
    if (!exchange(socketPath, request, &reply, &error)) {
        err << "orv-servicectl: " << error << "\n";
        return 1;
    }
    // A reply that starts with ERROR goes to err with exit code 1; any other reply is printed as
    // it is, with a newline added when it lacks one.
    if (reply.compare(0, 5, "ERROR") == 0) {
        err << "orv-servicectl: " << reply << "\n";
        return 1;
    }
    out << reply;
    if (!reply.empty() && reply.back() != '\n')
        out << "\n";
    return 0;
}

bool ServiceControl::push(const std::string &path, const std::string &message, std::ostream &err)
{
    const PeerMessageSender::Result result = PeerMessageSender::send(path, message);
    // Any result other than Sent is reported through PeerMessageSender::describe and returns
    // false.
    if (result == PeerMessageSender::Result::Sent)
        return true;
    err << "orv-servicectl: " << path << ": " << PeerMessageSender::describe(result) << "\n";
    return false;
}
