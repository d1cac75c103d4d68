// The driver's cards as KRV5Api finds them, for the commands that talk to the
// driver.
#pragma once

#include "api/KRV5Api.h"

namespace krv5ctl {

class CardSession {
public:
    // Opens the control device. Throws CommandFailed when no card host answers.
    CardSession();

    unsigned Count() const { return api_.m_nCards; }
    // The card object of a listed card; null when it could not be made.
    CSndHw* Find(unsigned index) const { return index < Count() ? api_.m_pSndHw[index] : nullptr; }
    // A card that answers. Throws CommandFailed for an index out of range or a
    // card that did not answer.
    CSndHw& Card(unsigned index) const;

private:
    CKRv5Api api_;
};

} // namespace krv5ctl
