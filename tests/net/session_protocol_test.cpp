// The session's byte layouts, the message reader fed in pieces, and the host's and clients' handling of
// messages, without sockets.
#include "net/session_protocol.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds the wire bytes of one message the same way a sender would, for comparing and for feeding
// the reader.
std::string Wire(uint8_t type, uint16_t target, uint16_t sender, const std::string& payload = "") {
    std::string bytes;
    AppendWireMessage(bytes, type, target, sender, payload.data(), static_cast<uint32_t>(payload.size()));
    return bytes;
}

// A message is the type byte, then the length, the target and the sender, each as two bytes with
// the low byte first, then the payload and one zero byte. "hello" takes 1 + 2 + 2 + 2 + 5 + 1 = 13
// bytes. An empty payload still leaves the zero byte, so the message is 8 bytes long.
TEST(SessionWire, AFiveCharacterTextTravelsAsThirteenBytes) {
    EXPECT_EQ(Wire(kTextMessage, 0xFFFF, 101, "hello"), std::string("\x03\x05\x00\xFF\xFF\x65\x00hello\x00", 13));
    EXPECT_EQ(Wire(kAssignId, 0x1234, 0), std::string("\x02\x00\x00\x34\x12\x00\x00\x00", 8));
}

// The first 8 bytes hold the owner (-1 becomes FF FF FF FF), the id in bytes 4 and 5, and the two
// flags in bytes 6 and 7. The name starts at byte 8, and a 300-character name is cut to 127
// characters. Every byte from 135 to the end of the 148 must be zero.
TEST(SessionWire, PlayerRecordIs148BytesWithAlwaysTerminatedName) {
    PlayerRecord record;
    record.owner = -1;
    record.id = kIdPending;
    record.is_query = 1;
    record.created_on_host = 1;
    SetPlayerName(record, std::string(300, 'n').c_str());
    uint8_t bytes[kPlayerRecordSize];
    // Filling the buffer with 0xAA first shows any byte that EncodePlayerRecord leaves unwritten.
    memset(bytes, 0xAA, sizeof(bytes));
    EncodePlayerRecord(record, bytes);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), 8), std::string("\xFF\xFF\xFF\xFF\xFE\xFF\x01\x01", 8));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes) + 8, 127), std::string(127, 'n'));
    for (uint32_t i = 135; i < kPlayerRecordSize; ++i) EXPECT_EQ(bytes[i], 0) << i;

    // A peer's record whose name fills all 128 bytes is cut to 127 and terminated; a short payload is refused.
    memset(bytes + 8, 'x', 128);
    PlayerRecord decoded;
    // The name bytes now fill all 128 bytes with no zero, yet the decoded name stops at 127
    // characters.
    ASSERT_TRUE(DecodePlayerRecord(bytes, kPlayerRecordSize, decoded));
    EXPECT_EQ(strlen(decoded.name), 127u);
    EXPECT_EQ(decoded.id, kIdPending);
    // One byte short of the record size is enough for the record to be refused.
    EXPECT_FALSE(DecodePlayerRecord(bytes, kPlayerRecordSize - 1, decoded));
}

// Gives the bytes of a stream in pieces of a set size, then "nothing yet" or the close.
class PieceSource : public MessageByteSource {
public:
    // Each Receive gives the smallest of the piece size, the most asked for, and what is left.
    // With nothing left it returns 0 when close_at_end is set and -2 otherwise. For example, a
    // 13-byte message with pieces of 7 arrives as 7 bytes, then 6.
    PieceSource(std::string bytes, uint32_t piece, bool close_at_end)
        : bytes_(std::move(bytes)), piece_(piece), close_at_end_(close_at_end) {}
    int32_t Receive(uint8_t* into, uint32_t most) override {
        if (at_ == bytes_.size()) return close_at_end_ ? 0 : -2;
        uint32_t count = static_cast<uint32_t>(bytes_.size() - at_);
        if (count > most) count = most;
        if (count > piece_) count = piece_;
        memcpy(into, bytes_.data() + at_, count);
        at_ += count;
        return static_cast<int32_t>(count);
    }

private:
    std::string bytes_;
    uint32_t piece_;
    bool close_at_end_;
    size_t at_ = 0;
};

// Pieces of 1, 2, 7, 8 and 9 bytes split headers and payloads at different places. Pieces of 1000
// and 5000 bytes carry several messages at once. The 1024-byte payload passes here, while a length
// of 1025 is refused in the next test.
TEST(MessageReader, WholeMessagesComeOutWhateverThePieces) {
    const std::string stream = Wire(kTextMessage, 102, 101, "hello") + Wire(kAssignId, 103, 0) +
                               Wire(kTextMessage, 0xFFFF, 101, std::string(1024, 'z'));
    for (uint32_t piece : {1u, 2u, 7u, 8u, 9u, 1000u, 5000u}) {
        PieceSource source(stream, piece, false);
        MessageReader reader;
        SessionMessage message;
        std::vector<std::string> texts;
        MessageReader::Outcome outcome;
        // Read gives one message per kMessage. Once the source runs dry with -2, Read answers
        // kWaiting and the loop ends.
        while ((outcome = reader.Read(source, 0, message)) == MessageReader::Outcome::kMessage)
            texts.push_back(std::to_string(message.type) + ":" + std::to_string(message.target) + ":" +
                            std::to_string(message.sender) + ":" + reinterpret_cast<char*>(message.payload));
        EXPECT_EQ(outcome, MessageReader::Outcome::kWaiting);
        ASSERT_EQ(texts.size(), 3u) << piece;
        EXPECT_EQ(texts[0], "3:102:101:hello");
        EXPECT_EQ(texts[1], "2:103:0:");
        EXPECT_EQ(texts[2], "3:65535:101:" + std::string(1024, 'z'));
        // After whole messages only, the reader is not inside a message, which is what keeps the
        // stall timer from running.
        EXPECT_FALSE(reader.InsideMessage());
    }
}

TEST(MessageReader, OversizedStalledAndClosedStreamsEndTheConnection) {
    SessionMessage message;
    {
        // The reader refuses the message from its header alone, before any payload bytes arrive.
        PieceSource source(std::string("\x03\x01\x04\x00\x00\x00\x00\x00", 8), 8, false);  // L = 1025
        MessageReader reader;
        EXPECT_EQ(reader.Read(source, 0, message), MessageReader::Outcome::kBroken);
    }
    {
        // Half a message: waiting until two seconds after its first byte, then broken.
        PieceSource source(Wire(kTextMessage, 102, 101, "hello").substr(0, 10), 100, false);
        MessageReader reader;
        // The second argument is the time in milliseconds. The stall counts from the first byte,
        // read at 5000, so 6999 still waits and 7000, which is 5000 + 2000, breaks the connection.
        EXPECT_EQ(reader.Read(source, 5000, message), MessageReader::Outcome::kWaiting);
        EXPECT_TRUE(reader.InsideMessage());
        EXPECT_EQ(reader.Read(source, 6999, message), MessageReader::Outcome::kWaiting);
        EXPECT_EQ(reader.Read(source, 7000, message), MessageReader::Outcome::kBroken);
    }
    {
        // Quiet between whole messages is no stall.
        PieceSource source(Wire(kTextMessage, 102, 101, "hi"), 100, false);
        MessageReader reader;
        EXPECT_EQ(reader.Read(source, 0, message), MessageReader::Outcome::kMessage);
        // Quiet after a whole message never stalls, even at 100000.
        EXPECT_EQ(reader.Read(source, 100000, message), MessageReader::Outcome::kWaiting);
    }
    {
        PieceSource source(Wire(kTextMessage, 102, 101, "hello").substr(0, 4), 100, true);
        MessageReader reader;
        // A close in the middle of a message gives kClosed, not kBroken.
        EXPECT_EQ(reader.Read(source, 0, message), MessageReader::Outcome::kClosed);
    }
    {
        // A peer's last byte that is not zero still gives a terminated payload.
        std::string bytes = Wire(kTextMessage, 102, 101, "abc");
        // The last byte is the one after the payload; replacing it shows the reader terminates the
        // payload itself at the length.
        bytes.back() = 'X';
        PieceSource source(bytes, 100, false);
        MessageReader reader;
        ASSERT_EQ(reader.Read(source, 0, message), MessageReader::Outcome::kMessage);
        EXPECT_STREQ(reinterpret_cast<char*>(message.payload), "abc");
    }
}

// A host with connections in slots 10, 11 and 12, and the messages each one was sent.
class HostHandling : public ::testing::Test {
protected:
    // Connection indexes 0, 1 and 2 carry slots 10, 11 and 12.
    HostHandling() : connections_(3) {
        for (size_t i = 0; i < connections_.size(); ++i) connections_[i].slot = static_cast<int32_t>(10 + i);
    }
    // Builds a message as if already read, with no wire bytes. The payload is copied without a
    // terminator, so length alone gives its size.
    SessionMessage Message(uint8_t type, uint16_t target, uint16_t sender, const std::string& payload = "") {
        SessionMessage message;
        message.type = type;
        message.target = target;
        message.sender = sender;
        message.length = static_cast<uint16_t>(payload.size());
        memcpy(message.payload, payload.data(), payload.size());
        return message;
    }
    // The length argument lets a test cut the record short, as with 147 bytes.
    SessionMessage Announcement(const char* name, bool is_query = false, uint32_t length = kPlayerRecordSize) {
        PlayerRecord record;
        record.is_query = is_query ? 1 : 0;
        SetPlayerName(record, name);
        uint8_t bytes[kPlayerRecordSize];
        EncodePlayerRecord(record, bytes);
        return Message(kAnnouncePlayer, 0, 0, std::string(reinterpret_cast<char*>(bytes), length));
    }
    // Hands the message to the host as if it had arrived on connection index `connection`; any
    // answers land in that connection's outbox.
    void From(size_t connection, const SessionMessage& message) {
        HandleHostMessage(session_, connections_, connection, message);
    }
    // What a connection was sent since the last call, message by message, as "type:target:sender:payload".
    std::vector<std::string> Sent(size_t connection) {
        // Reads the outbox back through a MessageReader, then clears it so the next call sees only
        // newer messages. The payload is taken by length, so a two-byte answer such as "\x03\x00"
        // keeps its zero byte.
        PieceSource source(connections_[connection].outbox, 5000, false);
        connections_[connection].outbox.clear();
        MessageReader reader;
        SessionMessage message;
        std::vector<std::string> sent;
        while (reader.Read(source, 0, message) == MessageReader::Outcome::kMessage)
            sent.push_back(std::to_string(message.type) + ":" + std::to_string(message.target) + ":" +
                           std::to_string(message.sender) + ":" +
                           std::string(reinterpret_cast<char*>(message.payload), message.length));
        return sent;
    }

    NetSession session_;
    std::vector<HostConnection> connections_;
};

// Ids are handed out from 101 in announcement order across all connections, and the query player
// still takes 103. The count answer is 3 because the query player is not counted. Index 2 gives
// 104 (0x68), carol's id, and index 3 gives 0. The name asked for 102 (0x66) is bob, while 99
// (0x63) gets "NO_DATA". Every answer goes to the asking player 103 with sender 0.
TEST_F(HostHandling, AnnouncedPlayersGetIdsFrom101AndQueriesCountOnlyRealPlayers) {
    From(0, Announcement("alice"));
    From(0, Announcement("bob"));
    From(1, Announcement("query", true));
    From(1, Announcement("carol"));
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"2:101:0:", "2:102:0:"}));
    EXPECT_EQ(Sent(1), (std::vector<std::string>{"2:103:0:", "2:104:0:"}));
    From(1, Message(kCountQuery, 0, 103));
    From(1, Message(kIdAtQuery, 0, 103, std::string("\x02\x00", 2)));  // third real player: carol
    From(1, Message(kIdAtQuery, 0, 103, std::string("\x03\x00", 2)));
    From(1, Message(kNameQuery, 0, 103, std::string("\x66\x00", 2)));
    From(1, Message(kNameQuery, 0, 103, std::string("\x63\x00", 2)));
    From(1, Message(kJoinQuery, 0, 103));
    EXPECT_EQ(Sent(1), (std::vector<std::string>{std::string("101:103:0:\x03\x00", 12),
                                                 std::string("102:103:0:\x68\x00", 12),
                                                 std::string("102:103:0:\x00\x00", 12), "103:103:0:bob",
                                                 "103:103:0:NO_DATA", std::string("104:103:0:\x01\x00", 12)}));
}

// The host ignores each of these: a sender that belongs to another connection, a text aimed at
// 0xFF00 or 0, a query from sender 0 or 0xFFFF, an index payload shorter than 2 bytes, a query
// with a nonzero target, and the unknown type 77. The 147-byte announcement gets no answer and
// uses no id, so carol gets 103.
TEST_F(HostHandling, MessagesFromPlayersOfOtherConnectionsOrWithBadIdsAreIgnored) {
    From(0, Announcement("alice"));                      // 101 on connection 0
    From(1, Announcement("bob"));                        // 102 on connection 1
    From(1, Announcement("short", false, 147));          // refused: too short, no answer, no id used
    From(2, Announcement("carol"));                      // 103 on connection 2
    // Clears the id answers, so the checks below see only what the ignored messages produced.
    Sent(0), Sent(1), Sent(2);
    From(1, Message(kTextMessage, 103, 101, "spoofed"));  // 101 is not on connection 1
    From(1, Message(kPlayerLeaves, 0, 101));
    From(1, Message(kTextMessage, 0xFF00, 102, "bad target"));
    From(1, Message(kTextMessage, 0, 102, "bad target"));
    From(1, Message(kCountQuery, 0, 0));
    From(1, Message(kCountQuery, 0, 0xFFFF));
    From(1, Message(kIdAtQuery, 0, 102, "x"));  // index needs 2 bytes
    From(1, Message(kCountQuery, 5, 102));       // queries go to the host, target 0
    From(1, Message(77, 0, 102));
    EXPECT_TRUE(Sent(0).empty());
    EXPECT_TRUE(Sent(1).empty());
    EXPECT_TRUE(Sent(2).empty());
    EXPECT_EQ(session_.remote_players.size(), 3u);
    EXPECT_TRUE(session_.left_players.empty());
}

// A text to 0xFFFF reaches each connection that has a player other than the sender, once per
// connection. A connection whose only player is a query player gets nothing. A text to 102 goes
// only to connection 0; texts to the query player 104 or the unknown 999 go nowhere.
TEST_F(HostHandling, TextsGoOnceToEachConnectionWithAPlayerTheyAreFor) {
    From(0, Announcement("a1"));             // 101
    From(0, Announcement("a2"));             // 102
    From(1, Announcement("b1"));             // 103
    From(2, Announcement("query", true));    // 104, the only player of connection 2
    Sent(0), Sent(1), Sent(2);
    From(0, Message(kTextMessage, 0xFFFF, 101, "to all"));
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"3:65535:101:to all"}));  // for a2, once
    EXPECT_EQ(Sent(1), (std::vector<std::string>{"3:65535:101:to all"}));
    EXPECT_TRUE(Sent(2).empty());  // query players get no texts
    From(1, Message(kTextMessage, 0xFFFF, 103, "from b1"));
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"3:65535:103:from b1"}));
    EXPECT_TRUE(Sent(1).empty());  // b1 is alone there
    From(1, Message(kTextMessage, 102, 103, "to a2"));
    From(1, Message(kTextMessage, 104, 103, "to a query player"));
    From(1, Message(kTextMessage, 999, 103, "to nobody"));
    EXPECT_EQ(Sent(0), (std::vector<std::string>{"3:102:103:to a2"}));
    EXPECT_TRUE(Sent(2).empty());
}

// Player 101 leaves twice but is listed once. Dropping connection 1 lists 102 and 104 but not the
// query player 103, and no remote player is left afterwards.
TEST_F(HostHandling, LeavingAndLostPlayersAreReportedOnceAndQueryPlayersNever) {
    From(0, Announcement("a1"));           // 101
    From(1, Announcement("b1"));           // 102
    From(1, Announcement("query", true));  // 103
    From(1, Announcement("b2"));           // 104
    From(0, Message(kPlayerLeaves, 0, 101));
    From(0, Message(kPlayerLeaves, 0, 101));
    DropConnectionPlayers(session_, connections_[1]);
    EXPECT_EQ(std::vector<uint16_t>(session_.left_players.begin(), session_.left_players.end()),
              (std::vector<uint16_t>{101, 102, 104}));
    EXPECT_TRUE(session_.remote_players.empty());
}

// All kPlayersPerConnection + 2 announcements are answered. The last accepted player gets 100 +
// kPlayersPerConnection, and the refused ones get target 0. The next id on connection 1 shows that
// refusals used up no ids.
TEST_F(HostHandling, AConnectionGetsAtMost64PlayersAndRefusalsAreAnswered) {
    for (uint32_t i = 0; i < kPlayersPerConnection + 2; ++i) From(0, Announcement("p"));
    const std::vector<std::string> sent = Sent(0);
    ASSERT_EQ(sent.size(), kPlayersPerConnection + 2);
    EXPECT_EQ(sent[kPlayersPerConnection - 1], "2:" + std::to_string(100 + kPlayersPerConnection) + ":0:");
    EXPECT_EQ(sent[kPlayersPerConnection], "2:0:0:");
    From(1, Announcement("q"));
    EXPECT_EQ(Sent(1), (std::vector<std::string>{"2:" + std::to_string(101 + kPlayersPerConnection) + ":0:"}));
}

// Reuses the Message helper; the client side works on the local players of session_.
class ClientHandling : public HostHandling {
protected:
    void AddLocal(uint16_t id, bool is_query = false) {
        session_.local_players.emplace_back();
        session_.local_players.back().record.id = id;
        session_.local_players.back().record.is_query = is_query ? 1 : 0;
    }
    // The local players are walked with std::advance to the index-th one, and its queue is listed
    // as "sender:payload".
    std::vector<std::string> Queue(size_t index) {
        auto node = session_.local_players.begin();
        std::advance(node, index);
        std::vector<std::string> texts;
        for (const SessionMessage& message : node->queue)
            texts.push_back(std::to_string(message.sender) + ":" + reinterpret_cast<const char*>(message.payload));
        return texts;
    }
};

// A text to all from local player 101 reaches 102 but not 101. Texts from the remote 200 reach
// both 101 and 102. The text with sender 0 is dropped, and the query player 103 gets no texts,
// even one aimed at it.
TEST_F(ClientHandling, TextsReachEachLocalPlayerOnceButNeverTheirSender) {
    AddLocal(101);
    AddLocal(102);
    AddLocal(103, true);
    HandleClientMessage(session_, Message(kTextMessage, 0xFFFF, 101, "all"));
    HandleClientMessage(session_, Message(kTextMessage, 0xFFFF, 200, "all from afar"));
    HandleClientMessage(session_, Message(kTextMessage, 102, 200, "one"));
    HandleClientMessage(session_, Message(kTextMessage, 102, 0, "bad sender"));
    HandleClientMessage(session_, Message(kTextMessage, 103, 200, "to the query player"));
    EXPECT_EQ(Queue(0), (std::vector<std::string>{"200:all from afar"}));
    EXPECT_EQ(Queue(1), (std::vector<std::string>{"101:all", "200:all from afar", "200:one"}));
    EXPECT_TRUE(Queue(2).empty());
}

// Players waiting with kIdAnnounced take ids in their order. Target 0xFF00 is refused and uses up
// no one. Target 0 means the host refused, so the first player gets id 0. Once nobody waits, 107
// is refused. A count reply is kept only when its target is a local query player, here 106, and it
// lands in replies.
TEST_F(ClientHandling, IdsGoToPendingPlayersInOrderAndAnswersOnlyToOwnQueryPlayers) {
    AddLocal(kIdAnnounced);
    AddLocal(kIdAnnounced);
    AddLocal(kIdAnnounced, true);
    EXPECT_FALSE(HandleClientMessage(session_, Message(kAssignId, 0xFF00, 0)));
    EXPECT_TRUE(HandleClientMessage(session_, Message(kAssignId, 0, 0)));  // the host refused the first one
    EXPECT_TRUE(HandleClientMessage(session_, Message(kAssignId, 105, 0)));
    EXPECT_TRUE(HandleClientMessage(session_, Message(kAssignId, 106, 0)));
    EXPECT_FALSE(HandleClientMessage(session_, Message(kAssignId, 107, 0)));  // nobody waits
    std::vector<uint16_t> ids;
    for (const PlayerNode& node : session_.local_players) ids.push_back(node.record.id);
    EXPECT_EQ(ids, (std::vector<uint16_t>{0, 105, 106}));
    EXPECT_FALSE(HandleClientMessage(session_, Message(kCountQuery, 105, 0, "xx")));  // not a query player
    EXPECT_FALSE(HandleClientMessage(session_, Message(kCountQuery, 0, 0, "xx")));
    EXPECT_TRUE(HandleClientMessage(session_, Message(kCountQuery, 106, 0, "xx")));
    EXPECT_EQ(session_.replies.size(), 1u);
}

}  // namespace
