#pragma once
// The engine's matrices and vectors in the physics library's form and back: a Matrix34's axis
// rows are the basis columns, its position the origin.

class btTransform;
class btVector3;

namespace tsr {

struct Matrix34;
struct Vector3;

void ToBullet(const Matrix34& in, btTransform& out);
void FromBullet(const btTransform& in, Matrix34& out);
void ToBullet(const Vector3& in, btVector3& out);
void FromBullet(const btVector3& in, Vector3& out);
btVector3 ToBullet(const Vector3& in);
Vector3 FromBullet(const btVector3& in);

}  // namespace tsr
