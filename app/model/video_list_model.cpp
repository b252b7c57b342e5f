/*
 * Builds a video entry from its separate fields and hands it out under shared ownership.
 */
#include "video_list_model.h"

#include <utility>

// Parameters are taken by value and moved on, so they are spent once the members are initialised.
VideoListModel::VideoListModel(QString name_, QByteArray image_, QString imageName_,
                               QString address_, QString type_, QString domain_, QString port_,
                               QString coding_, qint64 lID_)
    : name(std::move(name_)),
      image(std::move(image_)),
      imageName(std::move(imageName_)),
      address(std::move(address_)),
      type(std::move(type_)),
      domain(std::move(domain_)),
      port(std::move(port_)),
      coding(std::move(coding_)),
      lID(lID_) {}

// Several neighbouring parameters have the same text type, so the compiler will not notice swapped
// arguments; keep the constructor's order.
VideoListModelPtr makeVideoListModel(QString name, QByteArray image, QString imageName,
                                     QString address, QString type, QString domain, QString port,
                                     QString coding, qint64 lID) {
  return std::make_shared<VideoListModel>(std::move(name), std::move(image), std::move(imageName),
                                          std::move(address), std::move(type), std::move(domain),
                                          std::move(port), std::move(coding), lID);
}
