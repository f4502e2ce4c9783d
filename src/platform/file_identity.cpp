// The host-neutral part of the file identity: comparing two identities. Reading one
// is the host's (posix/ and windows/file_identity.cpp).
#include "platform/file_identity.hpp"

namespace zem {

bool sameFile(const FileIdentity& a, const FileIdentity& b) {
    const bool aExists = a.kind != FileKind::Missing;
    const bool bExists = b.kind != FileKind::Missing;
    if (aExists != bExists) {
        return false;
    }
    if (aExists) {
        return a.device == b.device && a.inode == b.inode;
    }
    return a.normalisedPath == b.normalisedPath;
}

}  // namespace zem
