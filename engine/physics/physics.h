#pragma once
// The physics module in one include: shapes, body nodes, joints, the world and the spring arm.
#include "engine/physics/bodies.h"
#include "engine/physics/joints.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/shape.h"
#include "engine/physics/spring_arm_3d.h"
