// Golden encodings of the ORB message format, field by field, for the tests of the requests,
// replies and headers and for the transport and serving tests that speak the same bytes.
//
// Every fixture is written from the format itself (one commented literal per field), not
// produced by the code under test. All numbers are big-endian XDR words; strings and counted
// bytes are a length word, the bytes and zero padding to a multiple of 4; a packed argument
// block is an XDR record image: a fragment header 0x80000000 | length, then the data.
//
// The fixed values: transaction id 7; the credential {time 1600000000, pid 4242, parent pid 7,
// host "hosta", user "ann"}; the target identifier {sequence 1, host 127.0.0.1, time stamp
// 1600000000, class "Part", implementation 8.1, extra 3}.
#pragma once

#include "orb/ClassRegistry.h"
#include "orb/ClientAuth.h"
#include "orb/OBID.h"

#include <string>

namespace wire {

constexpr uint32_t kXid = 7;

// The target of the object-call fixtures.
inline OBID target() {
    OBID id;
    id.sequence = 1;
    id.hostId = 0x7F000001;
    id.timeStamp = 1600000000;
    id.className = "Part";
    id.implemId = (8u << 16) | 1;
    id.extra = 3;
    return id;
}

inline const std::string kTarget =
    "00000001"          // sequence 1
    "7f000001"          // host 127.0.0.1
    "5f5e1000"          // time stamp 1600000000
    "00000004"          // class name: length 4
    "50617274"          //   "Part"
    "00080001"          // implementation 8.1
    "00000003";         // extra 3

// A method table for "Part": row 1 takes one int and answers an int.
inline const ORB_MethodEntry kMethods[] = {
    {"_packObject()", 0, nullptr},
    {"touch(int n)", 1, nullptr},
};
inline const ORB_ClassInfo kPartClass = {"Part", "Part", 2, kMethods, {0, 0, 0}};

inline AuthORB_parms credentialFields() {
    AuthORB_parms fields;
    fields.time = 1600000000;
    fields.pid = 4242;
    fields.parentPid = 7;
    fields.host = "hosta";
    fields.user = "ann";
    return fields;
}

// The body of the full credential of credentialFields(): 32 bytes.
inline const std::string kCredentialBody =
    "5f5e1000"          // time 1600000000
    "00001092"          // pid 4242
    "00000007"          // parent pid 7
    "00000005"          // host: length 5
    "686f737461000000"  //   "hosta" and 3 padding bytes
    "00000003"          // user: length 3
    "616e6e00";         //   "ann" and 1 padding byte
constexpr unsigned kCredentialBodySize = 32;

inline const std::string kCredential =
    "204f5242"          // flavor of the full credential
    "00000020"          // body: 32 bytes
    + kCredentialBody;

// A short credential handed out by a server: flavor 2, the 4-byte handle 42.
inline const std::string kShortCredential =
    "00000002"          // flavor 2
    "00000004"          // body: 4 bytes
    "0000002a";         //   handle 42

inline const std::string kNullAuth =
    "00000000"          // flavor 0
    "00000000";         // no body

// Version, xid, credential and the null verifier.
inline const std::string kMessageStart =
    "00000065"          // version 101
    "00000007"          // xid 7
    + kCredential + kNullAuth;

inline const std::string kNoDeltas = "00000000";  // notice count 0

// Kind 0: a plain request.
inline const std::string kPlainRequest =
    kMessageStart + kNoDeltas +
    "00000000";         // kind 0, no body

// The packed inputs of touch(42): one record holding the int 42, as counted bytes.
inline const std::string kTouchArguments =
    "00000008"          // counted: 8 bytes
    "80000004"          //   last fragment, 4 data bytes
    "0000002a";         //   n = 42

// Kind 1: touch(42) on the target, with one notice {target, released}.
inline const std::string kObjectCallRequest =
    kMessageStart +
    "00000001"          // one notice
    + kTarget +
    "00000000"          //   kind 0, released
    "00000001"          // kind 1
    + kTarget +
    "00000001"          // method index 1
    "00000004"          // class name: length 4
    "50617274"          //   "Part"
    + kTouchArguments;

// Kind 2: a file request for the target (method 2 fetches a file), transfer mode 1.
inline const std::string kFileRequest =
    kMessageStart + kNoDeltas +
    "00000002"          // kind 2
    + kTarget +
    "00000002"          // method 2
    "00000008"          // counted: 8 bytes
    "80000004"          //   last fragment, 4 data bytes
    "00000001";         //   transfer mode 1

// The packed input of a name request for "alpha", as counted bytes.
inline const std::string kNameArguments =
    "00000010"          // counted: 16 bytes
    "8000000c"          //   last fragment, 12 data bytes
    "00000005"          //   name: length 5
    "616c706861000000"; //     "alpha" and 3 padding bytes

// Kind 3: a name request for "alpha".
inline const std::string kNameRequest =
    kMessageStart + kNoDeltas +
    "00000003"          // kind 3
    + kNameArguments;

// Kind 5: a probe sent at 1600000000 seconds, with its empty body record.
inline const std::string kProbeRequest =
    kMessageStart + kNoDeltas +
    "00000005"          // kind 5
    "5f5e1000"          // client time 1600000000
    "00000004"          // counted: 4 bytes
    "80000000";         //   last fragment, no data

// An accepted reply to xid 7: success, the short-credential verifier 42, flag 0, one notice
// {target, changed}, and the result block of an int 5 and the text "beta".
inline const std::string kAcceptedReply =
    "00000007"          // xid 7
    "00000000"          // kind 0, accepted
    "00000001"          // status 1, success
    + kShortCredential +
    "00000000"          // flag 0: apply the notices
    "00000001"          // one notice
    + kTarget +
    "00000003"          //   kind 3, changed
    "00000010"          // result: 16 bytes
    "8000000c"          //   last fragment, 12 data bytes
    "00000005"          //   result 5
    "00000004"          //   text: length 4
    "62657461";         //     "beta"

// The error list after the accepted reply: a warning whose text holds a '%', and an error.
inline const std::string kAcceptedErrorList =
    "00000002"          // two messages
    "00000001"          // WARNING
    "0001d4e6"          //   120038
    "00000009"          //   text: length 9
    "3130302520646f6e" "65000000"  // "100% done" and 3 padding bytes
    "00000002"          // ERROR
    "0001d501"          //   120065
    "00000004"          //   text: length 4
    "62657461";         //     "beta"

// A rejected reply to xid 7: authentication error, reason 3 (bad verifier).
inline const std::string kRejectedReply =
    "00000007"          // xid 7
    "00000001"          // kind 1, rejected
    "00000001"          // discriminant 1, authentication error
    "00000003";         // reason 3

// The error list after the rejected reply.
inline const std::string kRejectedErrorList =
    "00000001"          // one message
    "00000001"          // WARNING
    "0001d4c9"          //   120009
    "0000000c"          //   text: length 12
    "6261642076657269" "66696572";  // "bad verifier"

// An informational reply to xid 7; no error list follows it.
inline const std::string kInfoReply =
    "00000007"          // xid 7
    "00000002"          // kind 2, info
    "0000000e"          // text: length 14
    "436f7079696e6720" "33206f6620350000";  // "Copying 3 of 5" and 2 padding bytes

}  // namespace wire
