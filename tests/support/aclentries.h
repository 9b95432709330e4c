#pragma once

#include <QFile>
#include <QString>
#include <acl/libacl.h>
#include <sys/acl.h>
#include <sys/types.h>

namespace pemora::test {

// The permissions (ACL_READ, ACL_WRITE, ACL_EXECUTE) that the node's ACL gives user by a named
// entry; -1 when it names none.
inline int namedUserPermissions(const QString &path, uid_t user) {
    acl_t acl = acl_get_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS);
    if (!acl)
        return -1;
    int permissions = -1;
    acl_entry_t entry{};
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1;
         which = ACL_NEXT_ENTRY) {
        acl_tag_t tag{};
        acl_get_tag_type(entry, &tag);
        auto *qualifier =
            static_cast<uid_t *>(tag == ACL_USER ? acl_get_qualifier(entry) : nullptr);
        if (qualifier && *qualifier == user) {
            acl_permset_t set{};
            acl_get_permset(entry, &set);
            permissions = (acl_get_perm(set, ACL_READ) == 1 ? ACL_READ : 0) |
                          (acl_get_perm(set, ACL_WRITE) == 1 ? ACL_WRITE : 0) |
                          (acl_get_perm(set, ACL_EXECUTE) == 1 ? ACL_EXECUTE : 0);
        }
        acl_free(qualifier);
    }
    acl_free(acl);
    return permissions;
}

// The node's whole access ACL as text ("user::rw-,user:4242:rw-,group::rw-,mask::rw-,..."), with
// numeric ids; empty when it cannot be read. A path in /proc/self/fd reads the node a descriptor
// holds, even once its name is gone.
inline QString aclText(const QString &path) {
    acl_t acl = acl_get_file(QFile::encodeName(path).constData(), ACL_TYPE_ACCESS);
    if (!acl)
        return {};
    char *text = acl_to_any_text(acl, nullptr, ',', TEXT_NUMERIC_IDS);
    const QString shown = QString::fromLatin1(text);
    acl_free(text);
    acl_free(acl);
    return shown;
}

} // namespace pemora::test
