// Card statuses (line and fabric cards) and the card status that lists them.
#pragma once

#include "platform/model/Enums.h"
#include "platform/qor/Declare.h"

namespace Hardware::Card {

class CardStatus : public Qor::Entity {
 public:
  using CardState = CardStateValue;
#define CARD_STATUS_ATTRS(A, R, V)                 \
  A(state, State, CardState, cardStateUnknown, 10) \
  A(cardType, CardType, CardType, cardTypeUnknown, 11)
  QOR_NOTIFYING(CardStatus, Qor::Entity, CARD_STATUS_ATTRS)
#undef CARD_STATUS_ATTRS
  using Entity::Entity;
};

class Status : public Qor::Entity {
 public:
#define CARD_DIR_ATTRS(A, R, V) R(cardStatus, CardStatus, Qor::Name, CardStatus, name, 10)
  QOR_NOTIFYING(Status, Qor::Entity, CARD_DIR_ATTRS)
#undef CARD_DIR_ATTRS
  using Entity::Entity;
};

}  // namespace Hardware::Card
